// The table of messages: for each id its English text (the command line,
// what()) and its Japanese text (the windows) side by side. {0}, {1}, ...
// stand for the message's fields in the order they are given where it is
// raised; a field that is a message of its own is said in the same language.
// A new failure gets its row here and is raised as Message(MessageId::X, ...);
// the guide's message page (docs/ja/07-messages.md) is checked against this
// table by tests/guide.
//
// Included by base/Message.h and base/Message.cpp with QUILLANE_MESSAGE
// defined; no include guard on purpose.

// clang-format off
#ifndef QUILLANE_SYSTEM_REASON
#define QUILLANE_SYSTEM_REASON(code, japanese)
#define QUILLANE_SYSTEM_REASON_DEFAULTED
#endif

// --- Composition: a place in front of a reason, wrapped reasons.
QUILLANE_MESSAGE(Placed, "{0}: {1}", "{0}: {1}")
QUILLANE_MESSAGE(SystemFailure, "{0}", "{0}")
// A sentence a host says in Japanese already (the QGIS plugin's own), the
// same in both languages.
QUILLANE_MESSAGE(HostSentence, "{0}", "{0}")
// A failure that is not ours (std::bad_alloc, a library's text), as it said it.
QUILLANE_MESSAGE(Unexpected, "{0}", "予期しないエラーです ({0})")

// --- Values of the definition and settings files ("Pattern.ini:5 [三角] C1: ...").
QUILLANE_MESSAGE(FieldsNotPairs, "{0} {1}, {2} takes pairs",
                 "値が {0} 個です。x y の組（偶数個）で指定してください")
QUILLANE_MESSAGE(FieldsTooFew, "{0} {1}, {2} takes {3}",
                 "欄が {0} 個です。{2}には {3} 個の欄が要ります")
QUILLANE_MESSAGE(ElementLine, "a line", "線分 (L)")
QUILLANE_MESSAGE(ElementCircle, "a circle", "円 (C)")
QUILLANE_MESSAGE(ElementArc, "an arc", "円弧 (A)")
QUILLANE_MESSAGE(ElementMark, "a mark", "点 (R)")
QUILLANE_MESSAGE(ElementPolyline, "a polyline", "折れ線 (P)")
QUILLANE_MESSAGE(FieldEmpty, "field {0} of {1} is empty (two spaces in a row)",
                 "{1} 個の欄の {0} 番目が空です (半角空白が二つ続いています)")
QUILLANE_MESSAGE(FieldNotNumber, "field {0} of {1} \"{2}\" is not a number",
                 "{1} 個の欄の {0} 番目 \"{2}\" は数値ではありません")
QUILLANE_MESSAGE(FieldOutOfRange, "field {0} of {1} \"{2}\" is out of range",
                 "{1} 個の欄の {0} 番目 \"{2}\" は大きすぎて扱えません")
QUILLANE_MESSAGE(NotWholeNumber, "\"{0}\" is not a whole number", "\"{0}\" は整数ではありません")
QUILLANE_MESSAGE(LengthOutOfRange, "a length of {0} is out of range at this scale",
                 "長さ {0} はこの縮尺では大きすぎます")
QUILLANE_MESSAGE(ValueCut,
                 "the value is cut at {0} bytes (the most that is read, or a NUL byte in it); it "
                 "cannot be read whole",
                 "値が {0} バイトを超えるか NUL を含むため途中で切れます。値の全体を読めません")
QUILLANE_MESSAGE(ValueNotCp932, "the value is not CP932 (Shift_JIS) text",
                 "値が CP932 (シフト JIS) の文字列ではありません")
QUILLANE_MESSAGE(WidthNotPositive, "a width of {0}; a pattern's width must be a positive whole number",
                 "幅が {0} です。図形の幅は正の整数で書きます")
QUILLANE_MESSAGE(RadiusNegative, "field {0} is {1}; a radius cannot be negative",
                 "{0} 番目の欄 (半径) が {1} です。半径は負にできません")
QUILLANE_MESSAGE(MarkSizeNegative, "field {0} is {1}; a mark's size cannot be negative",
                 "{0} 番目の欄 (大きさ) が {1} です。点の大きさは負にできません")
QUILLANE_MESSAGE(BlankNegative, "a blank of {0}; a blank cannot be negative",
                 "空白が {0} です。空白の長さは負にできません")
QUILLANE_MESSAGE(PatternMissing, "pattern 「{0}」 is not in Pattern.ini",
                 "図形「{0}」が Pattern.ini にありません")
QUILLANE_MESSAGE(PatternNoWidth,
                 "pattern 「{0}」 has no width in Pattern.ini (a W entry); a pattern needs one",
                 "図形「{0}」に幅 (W の項目) がありません。図形には幅が要ります")
QUILLANE_MESSAGE(LayerSettingNegative, "layer {0}; a layer number cannot be negative",
                 "レイヤー {0} は使えません。レイヤー番号は負にできません")
QUILLANE_MESSAGE(SavedAs, "the file is saved as {0}; save it as Shift_JIS (CP932)",
                 "{0} で保存されています。シフト JIS (CP932) で保存し直してください")
QUILLANE_MESSAGE(NoSuchFile, "no such file", "ファイルがありません")
QUILLANE_MESSAGE(FolderNotDefinitionFile, "is a folder, not a definition file",
                 "フォルダーです。定義ファイルではありません")

// --- Drawing a legend line.
QUILLANE_MESSAGE(NoKindToDraw, "there is no legend kind to draw (Combination.ini lists none)",
                 "描ける凡例の種類がありません (Combination.ini に一つもありません)")
QUILLANE_MESSAGE(NoKindSelected, "no legend kind is selected", "凡例の種類が選ばれていません")
QUILLANE_MESSAGE(TooManyPrimitives,
                 "this legend line would make up to {0} primitives, more than the {1} one legend "
                 "line may make; pick a shorter line, or check the drawing's scale",
                 "この凡例線は図形要素が最大 {0} 個になり、一本の上限 {1} "
                 "個を超えます。線を短くするか、図面の縮尺を確かめてください")
QUILLANE_MESSAGE(TooManyCuts,
                 "this legend line would be cut at up to {0} points, more than the {1} one legend "
                 "line may have; pick a shorter line, or check the drawing's scale",
                 "この凡例線は区切りが最大 {0} 点になり、一本の上限 {1} "
                 "点を超えます。線を短くするか、図面の縮尺を確かめてください")
// A fault of the definitions met while drawing the line of a points file.
QUILLANE_MESSAGE(DrawingTheLineOf, "{0} (drawing the line of {1})", "{0} ({1} の線を描いているとき)")
QUILLANE_MESSAGE(UnknownFailure, "an unknown failure", "原因の分からない失敗です")
QUILLANE_MESSAGE(PitchNotPositive,
                 "pitch {0} of the legend sequence is {1}; a pitch must be a positive number",
                 "凡例の並びの {0} 番目の長さが {1} です。長さは正の数でなければなりません")
QUILLANE_MESSAGE(NoPitch,
                 "the legend sequence has no pitch; at least one is needed to divide the path",
                 "凡例の並びに長さが一つもありません")
QUILLANE_MESSAGE(NoEntryToStamp, "the legend sequence has no entry to stamp",
                 "凡例の並びに描くものがありません")
QUILLANE_MESSAGE(PitchTooSmall,
                 "pitch {0} ({1}) is too small to measure off at {2}: the cut does not move from "
                 "the previous one",
                 "凡例の並びの {0} 番目の長さ {1} は {2} の座標では小さすぎて測れません")
// The geometry's arithmetic: "{operation}: {fault}{the arguments}".
QUILLANE_MESSAGE(Arithmetic, "{0}: {1}{2}", "座標を計算できません: {1}")
QUILLANE_MESSAGE(DivisionByZero, "division by zero", "0 で割ることになりました (点が重なっています)")
QUILLANE_MESSAGE(SquareRootOfNegative, "square root of a negative number", "負の数の平方根になりました")
QUILLANE_MESSAGE(ArgumentNotFinite, "an argument is not a finite number", "数値でない値があります")
QUILLANE_MESSAGE(ResultOverflows, "the result overflows", "数値が大きすぎます")
QUILLANE_MESSAGE(LayerNumberNegative, "layer number {0} is negative", "レイヤー番号 {0} は負です")
QUILLANE_MESSAGE(CurveThroughNotANumber,
                 "a curve cannot be built through a point that is not a number",
                 "数値でない点を通る曲線は作れません")
QUILLANE_MESSAGE(CurveOverflows, "the curve overflows: its points are too far apart",
                 "点が離れすぎていて曲線を計算できません")
QUILLANE_MESSAGE(CurveNotComputed, "the curve through the points cannot be computed",
                 "点を通る曲線を計算できません")
QUILLANE_MESSAGE(UnknownCurveType,
                 "unknown curve type {0} (0 polyline, 1 curve near the points, 2 curve through "
                 "them)",
                 "曲線の種類 {0} はありません")
QUILLANE_MESSAGE(ScaleHasNoRatio, "the drawing's scale {0}:{1} has no ratio (numerator 0)",
                 "図面の縮尺 {0}:{1} は比になりません (分子が 0 です)")
QUILLANE_MESSAGE(NoDrawingOpen, "the tool cannot start: no drawing is open",
                 "図面が開かれていないので始められません")
QUILLANE_MESSAGE(SnapTooFar, "the point is too far out to snap to the grid",
                 "点が遠すぎてグリッドに合わせられません")
QUILLANE_MESSAGE(TooManySnapVertices, "too many vertices to snap to", "スナップする頂点が多すぎます")

// --- The settings file of a drawn legend line.
QUILLANE_MESSAGE(SettingsFolder, "cannot make the folder of the settings: {0}",
                 "設定のフォルダーを作れません: {0}")
QUILLANE_MESSAGE(NotCp932NotWritten, "is not CP932 text, and is not written",
                 "CP932 のテキストではないので書き込みません")
QUILLANE_MESSAGE(CannotBeWritten, "cannot be written", "書き込めません")
QUILLANE_MESSAGE(CannotBeRead, "cannot be read", "読めません")

// --- Drawing files ("plan.json: documents[0].scale: ...").
QUILLANE_MESSAGE(TopLevel, "{0}: top level", "{0}: 最上位")
QUILLANE_MESSAGE(CannotOpen, "cannot open: {0}", "開けません: {0}")
QUILLANE_MESSAGE(CannotRead, "cannot read: {0}", "読めません: {0}")
QUILLANE_MESSAGE(NotADrawingFile, "is {0}, not a drawing file", "{0}です。図面ファイルではありません")
QUILLANE_MESSAGE(KindFolder, "a folder", "フォルダー")
QUILLANE_MESSAGE(KindPipe, "a pipe", "パイプ")
QUILLANE_MESSAGE(KindSocket, "a socket", "ソケット")
QUILLANE_MESSAGE(KindDevice, "a device", "デバイス")
QUILLANE_MESSAGE(KindSpecialFile, "a special file", "特殊なファイル")
QUILLANE_MESSAGE(DrawingTooLargeToWrite,
                 "the drawing would be larger than {0} MiB, the largest drawing file that is read",
                 "図面が {0} MiB を超えるので書き出しません。読める図面ファイルは {0} MiB までです")
QUILLANE_MESSAGE(DrawingTooLargeToSave,
                 "the drawing would be larger than {0} MiB, the largest drawing file that is read",
                 "図面が {0} MiB を超えるので保存しません。読める図面ファイルは {0} MiB までです")
QUILLANE_MESSAGE(DrawingFileTooLarge, "larger than {0} MiB, the largest drawing file that is read",
                 "{0} MiB を超えています。読める図面ファイルは {0} MiB までです")
QUILLANE_MESSAGE(NestedTooDeep,
                 "values nested more than {0} levels deep; a drawing never nests so deep",
                 "入れ子が {0} 段を超えています。図面がこれほど深く入れ子になることはありません")
// {0} {1}: the line and column of the fault; {2}: the JSON reader's own words.
QUILLANE_MESSAGE(NotJsonAt, "not readable as JSON: {2}", "JSON として読めません ({0} 行 {1} 桁目)")
QUILLANE_MESSAGE(NotJson, "not readable as JSON: {0}", "JSON として読めません")
QUILLANE_MESSAGE(MissingKey, "missing \"{0}\"", "\"{0}\" がありません")
QUILLANE_MESSAGE(ExpectedObject, "expected an object", "オブジェクト ({...}) が要ります")
QUILLANE_MESSAGE(ExpectedArray, "expected an array", "配列 ([...]) が要ります")
QUILLANE_MESSAGE(ExpectedString, "expected a string", "文字列が要ります")
QUILLANE_MESSAGE(ExpectedNumber, "expected a number", "数値が要ります")
QUILLANE_MESSAGE(ExpectedWholeNumber, "expected a whole number", "整数が要ります")
QUILLANE_MESSAGE(ExpectedNotNegative, "expected a number of at least 0, not {0}",
                 "0 以上の数が要ります ({0} ではなく)")
QUILLANE_MESSAGE(ExpectedPoint, "expected a point [x, y]", "点 [x, y] が要ります")
QUILLANE_MESSAGE(ExpectedRatio, "expected [numerator, denominator]", "[分子, 分母] が要ります")
QUILLANE_MESSAGE(NumberOutOfRange, "the number is out of range", "数値が範囲を超えています")
QUILLANE_MESSAGE(RadiusCannotBeNegative, "a radius cannot be negative", "半径は負にできません")
QUILLANE_MESSAGE(MarkSizeCannotBeNegative, "a mark size cannot be negative",
                 "点の大きさは負にできません")
QUILLANE_MESSAGE(CurveTypeRange, "a curve type is 0, 1 or 2, not {0}",
                 "曲線の種類は 0、1、2 のどれかです ({0} ではなく)")
QUILLANE_MESSAGE(LegendTwoPicks, "a legend line has at least two picks, not {0}",
                 "凡例線の指示点は 2 点以上です ({0} 点ではなく)")
QUILLANE_MESSAGE(MagnificationRange, "a magnification is a whole percent from {0} to {1}, not {2}",
                 "倍率は {0} から {1} までの整数 (%) です ({2} ではなく)")
QUILLANE_MESSAGE(DirectionRange, "a direction is 0 or 1, not {0}", "方向は 0 か 1 です ({0} ではなく)")
QUILLANE_MESSAGE(UnknownPrimitiveType,
                 "unknown primitive type \"{0}\" (line, polyline, circle, arc, mark, text or group)",
                 "図形要素の種類「{0}」はありません")
QUILLANE_MESSAGE(ScaleNotPositive, "scale {0}:{1} is not a ratio of positive numbers",
                 "縮尺 {0}:{1} は正の数の比ではありません")
QUILLANE_MESSAGE(ScaleNumeratorTooLarge,
                 "scale {0}:{1} cannot be used in a drawing in {2}: the numerator is too large",
                 "縮尺 {0}:{1} は単位が {2} の図面では使えません。分子が大きすぎます")
QUILLANE_MESSAGE(ScaleIsRatio, "a scale is a ratio of positive whole numbers", "縮尺は正の整数の比です")
QUILLANE_MESSAGE(LayerNameEmpty, "a listed layer has a name; this one is empty",
                 "レイヤーの名前が空です")
QUILLANE_MESSAGE(LayerListedTwice, "layer {0} is listed twice", "レイヤー {0} が二度書かれています")
QUILLANE_MESSAGE(NotOurDrawing, "\"{0}\" is not a drawing of this program (expected \"{1}\")",
                 "\"{0}\" はこのプログラムの図面ではありません")
QUILLANE_MESSAGE(VersionUnreadable, "version {0} cannot be read; this program reads {1}",
                 "版 {0} は読めません。読めるのは版 {1} です")
QUILLANE_MESSAGE(UnknownLegendPart,
                 "unknown legend part \"{0}\" (pattern, centre line, offset line 1 or offset line 2)",
                 "凡例の部分「{0}」はありません")
QUILLANE_MESSAGE(ExpectedTrueOrFalse, "expected true or false", "true か false が要ります")
QUILLANE_MESSAGE(LayerColourForm, "a layer's colour is written #rrggbb, not \"{0}\"",
                 "レイヤーの色は #rrggbb で書きます (\"{0}\" ではなく)")
QUILLANE_MESSAGE(LayerWidthRange, "a layer's width is a number of pixels from 0 to 20",
                 "レイヤーの線の太さは 0 から 20 までのピクセル数です")
QUILLANE_MESSAGE(MapPathEmpty, "a map's path is not empty", "参照図のパスが空です")
QUILLANE_MESSAGE(SideRange, "a side is \"inside\" or \"outside\", not \"{0}\"",
                 "側は \"inside\" か \"outside\" です (\"{0}\" ではなく)")
QUILLANE_MESSAGE(OpacityRange, "an opacity is a number from 0 to 1", "不透明度は 0 から 1 までの数です")
QUILLANE_MESSAGE(NotAUnit, "\"{0}\" is not a unit (\"mm\", \"m\" or \"ft\")",
                 "\"{0}\" は単位ではありません (\"mm\"、\"m\"、\"ft\" のどれかです)")
QUILLANE_MESSAGE(NumeratorTooLarge, "the numerator is too large for a drawing in {0}",
                 "縮尺の分子が大きすぎて {0} の図面にできません")
QUILLANE_MESSAGE(GridSpacingPositive, "a grid spacing is a positive number", "グリッドの間隔は正の数です")
QUILLANE_MESSAGE(HoldsNotFinite, "{0} holds a value that is not a finite number",
                 "{0} に数値でない値があります")
QUILLANE_MESSAGE(HoldsNotUtf8, "{0} holds text that is not valid UTF-8",
                 "{0} に UTF-8 でない文字列があります")

// --- Editing legend lines already drawn (the drawing window).
QUILLANE_MESSAGE(NoSource,
                 "the legend line keeps no source (a drawing of an earlier version, or geometry "
                 "from elsewhere); it can be selected and deleted, not edited",
                 "この凡例線は描いたときの情報 (種類・指示点・線の種類・倍率) を持っていません "
                 "(以前の版の図面か、ほかから来た図形です)。選んで消せますが、直せません")
QUILLANE_MESSAGE(NotALegendLine, "primitive {0} is no legend line", "図形要素 {0} は凡例線ではありません")
QUILLANE_MESSAGE(DrawnSoAlready, "it is drawn so already", "すでにその値で描かれています")
QUILLANE_MESSAGE(KindNotInCombination,
                 "the legend kind \"{0}\" is not in Combination.ini; the line is kept as it was",
                 "凡例の種類「{0}」は Combination.ini にありません。線は元のまま残しました")
QUILLANE_MESSAGE(KeepsTwoPicks, "a legend line keeps at least two picks",
                 "凡例線には指示点が 2 点要ります")
QUILLANE_MESSAGE(PickOutOfRange, "pick {0} is out of range 0..{1} (the line has {2} picks)",
                 "指示点 {0} はありません (0 から {1} まで。線の指示点は {2} 点です)")
QUILLANE_MESSAGE(SelectionMissing, "legend {0} of the selection does not exist ({1} selected)",
                 "選択の {0} 番目の凡例線はありません (選んでいるのは {1} 本です)")
QUILLANE_MESSAGE(PickIntoOneLine, "a pick is inserted into one selected legend line, not {0}",
                 "指示点は選んだ凡例線 1 本に加えます ({0} 本ではなく)")
QUILLANE_MESSAGE(CannotRedrawHere, "legend lines cannot be drawn again here",
                 "ここでは凡例線を描き直せません")

// --- Writing files: "cannot write PATH: {step}: {system reason}".
QUILLANE_MESSAGE(CannotWrite, "cannot write {0}: {1}: {2}", "{0} に書き込めません: {1}: {2}")
QUILLANE_MESSAGE(StepTemporaryFile, "cannot create a temporary file in its folder",
                 "フォルダーに一時ファイルを作れません")
QUILLANE_MESSAGE(StepWrite, "write failed", "書き込みに失敗しました")
QUILLANE_MESSAGE(StepFlush, "flushing to disk failed", "ディスクへの書き出しに失敗しました")
QUILLANE_MESSAGE(StepReplace, "cannot replace the file", "ファイルを置き換えられません")
QUILLANE_MESSAGE(StepWriteProtected, "the file is write-protected and is not replaced",
                 "書き込み禁止のファイルなので置き換えません")
QUILLANE_MESSAGE(StepSymbolicLink, "cannot follow the symbolic link", "シンボリックリンクをたどれません")
QUILLANE_MESSAGE(StepPermissions, "cannot copy the permissions of the existing file",
                 "元のファイルのアクセス権を写せません")
QUILLANE_MESSAGE(StepReadTemporary, "cannot read the temporary file", "一時ファイルを読めません")
QUILLANE_MESSAGE(DrawingDoesNotFitPaper,
                 "the drawing measures {0} at {1} and does not fit {2}{3} ({4} inside the margins)",
                 "図面は縮尺 {1} で {0} あり、{2}{3} の用紙 (余白の内側 {4}) "
                 "に収まりません。大きい用紙か別の向きを選んでください。何も書き出していません")
QUILLANE_MESSAGE(Nothing, "", "")
QUILLANE_MESSAGE(Landscape, " landscape", " 横")
QUILLANE_MESSAGE(Portrait, " portrait", " 縦")
QUILLANE_MESSAGE(NoDrawingToWrite, "there is no drawing to write", "書き出す図面がありません")

// --- The map sheet (print, and the desktop program's printing).
QUILLANE_MESSAGE(ExtentDoesNotFit,
                 "the extent measures {0} at {1} and does not fit {2}{3} (its frame holds {4}): "
                 "give a larger --paper, or --sheets",
                 "印刷する範囲は縮尺 {1} で {0} あり、{2}{3} の用紙の図郭 ({4}) "
                 "に収まりません。大きい用紙にするか、範囲を狭めるか、図葉に分けてください")
QUILLANE_MESSAGE(SheetDoesNotFit,
                 "a level-5000 sheet (4 × 3 km) measures {0} at {1} and does not fit {2}{3} (its "
                 "frame holds {4}): give a larger --paper or a smaller --scale",
                 "国土基本図の図郭 (4 × 3 km) は縮尺 {1} で {0} あり、{2}{3} の用紙の図郭 ({4}) "
                 "に収まりません。大きい用紙か小さい縮尺を選んでください")
QUILLANE_MESSAGE(NothingToPrint, "the drawing holds nothing to print: give --extent",
                 "図面に印刷するものがありません。印刷範囲を指定してください")
QUILLANE_MESSAGE(SheetTemplateUnreadable, "cannot read the sheet template",
                 "地図の様式のファイルを読めません")
QUILLANE_MESSAGE(SheetMillimetres, "[{0}] {1}={2}: write a number of millimetres from {3} to {4}",
                 "[{0}] {1}={2}: {3}〜{4} のミリメートルの数を書いてください")
QUILLANE_MESSAGE(SheetPanelSide, "[Sheet] Panel={0}: write Right or Left",
                 "[Sheet] Panel={0}: Right か Left を書いてください")
QUILLANE_MESSAGE(SheetTitlePlace, "[Sheet] TitleBlock={0}: write Bottom or Top",
                 "[Sheet] TitleBlock={0}: Bottom か Top を書いてください")
QUILLANE_MESSAGE(SheetTitleRow, "[TitleBlock] {0}={1}: write the label, a comma and the value",
                 "[TitleBlock] {0}={1}: 項目名、コンマ、値の順に書いてください")
QUILLANE_MESSAGE(PrintExtentEmpty, "the extent to print is empty", "印刷する範囲が空です")
QUILLANE_MESSAGE(KokudoNeedsPlaneSystem,
                 "--sheet-grid kokudo needs a drawing in a Japanese plane rectangular system "
                 "(EPSG:6669..6687 or 2443..2461); the drawing's is {0}",
                 "国土基本図の図郭で分けるには、図面が平面直角座標系 (EPSG:6669〜6687 または "
                 "2443〜2461) でなければなりません。図面の座標系は {0} です")
QUILLANE_MESSAGE(NoSystem, "none", "ありません")
QUILLANE_MESSAGE(KokudoNeedsMetres, "--sheet-grid kokudo needs a drawing in metres",
                 "国土基本図の図郭で分けるには、図面の単位がメートルでなければなりません")
QUILLANE_MESSAGE(KokudoNoSheet, "no sheet of the grid holds anything of the drawing",
                 "図面のどこも国土基本図の図郭に入りません")
QUILLANE_MESSAGE(PaperNoRoom, "the paper leaves no room for a frame beside the panel",
                 "この用紙では凡例欄の横に図郭を置く余地がありません")

// --- Maps (maps/MapError.h): "PATH: reason (detail)" / "PATH：理由（detail）".
QUILLANE_MESSAGE(MapFailed, "{0}: {1}{2}", "{0}：{1}{2}")
QUILLANE_MESSAGE(MapDetail, " ({0})", "（{0}）")
QUILLANE_MESSAGE(MapNone, "no fault", "問題はありません")
QUILLANE_MESSAGE(MapNotAvailable,
                 "reading maps is not available in this build of quillane (it was built without "
                 "GDAL)",
                 "このプログラムは地図を読めません（GDALなしでビルドされています）")
QUILLANE_MESSAGE(MapNotFound, "no such file", "ファイルが見つかりません")
QUILLANE_MESSAGE(MapFolder, "is a folder, not a map file{0}", "フォルダーです。地図ファイルではありません{0}")
QUILLANE_MESSAGE(MapDevice, "is a device, not a map file{0}", "デバイスです。地図ファイルではありません{0}")
QUILLANE_MESSAGE(MapPipe, "is a pipe or socket, not a map file{0}",
                 "パイプかソケットです。地図ファイルではありません{0}")
QUILLANE_MESSAGE(MapNotRegularFile, "is not a regular file{0}", "通常のファイルではありません{0}")
QUILLANE_MESSAGE(MapVirtualFile, "is a GDAL virtual file name{0}", "GDALの仮想ファイル名です{0}")
QUILLANE_MESSAGE(MapUrl, "is a URL{0}", "URLです{0}")
QUILLANE_MESSAGE(MapConnectionString, "is a data source name, not a file{0}",
                 "ファイルではなくデータソース名です{0}")
QUILLANE_MESSAGE(MapReferringFormat, "is in a format that refers to other sources{0}",
                 "ほかのデータを参照する形式です{0}")
QUILLANE_MESSAGE(MapLocalOnly, "; only plain files on this computer are opened as maps",
                 "。参照図にできるのはこのコンピューター上の通常のファイルだけです")
QUILLANE_MESSAGE(MapUnreadable, "cannot be read as a map", "地図として読めません")
QUILLANE_MESSAGE(MapReadFailed, "cannot be read to its end", "最後まで読めません")
QUILLANE_MESSAGE(MapWriteFailed, "cannot be written", "書き出せません")
QUILLANE_MESSAGE(MapNoLayers, "holds no layer with anything to draw",
                 "表示できるものを含むレイヤーがありません")
QUILLANE_MESSAGE(MapNotGeoreferenced,
                 "is a raster without georeferencing (no world file, no geotransform), so it "
                 "cannot be placed on the drawing",
                 "座標の情報（ワールドファイルなど）がないラスターのため、図面に配置できません")
QUILLANE_MESSAGE(MapCannotTransform, "its reference system cannot be transformed into the drawing's",
                 "座標系を図面の座標系に変換できません")
QUILLANE_MESSAGE(MapTooLarge, "holds more than one map is read to; a real map sheet holds far less",
                 "一つの地図として読める上限を超えています。実際の図葉ははるかに小さいものです")
QUILLANE_MESSAGE(MapNoField, "has no such attribute field", "その属性フィールドがありません")
QUILLANE_MESSAGE(MapCannotBeOpened, "cannot be opened", "開けません")
// The limit a map passed: "more than 10000000 features".
QUILLANE_MESSAGE(MapLimit, "more than {0} {1}", "{1}が {0} 個を超えます")
QUILLANE_MESSAGE(MapFeatures, "features", "地物")
QUILLANE_MESSAGE(MapVertices, "vertices", "頂点")
QUILLANE_MESSAGE(MapBlockInserts, "block inserts", "ブロックの挿入")

// --- Tables of codes of legend kinds ("--kind-map FILE:LINE: reason").
QUILLANE_MESSAGE(KindMapFile, "--kind-map {0}", "{0}")
QUILLANE_MESSAGE(KindMapLine, "--kind-map {0}:{1}", "{0} の {1} 行目")
QUILLANE_MESSAGE(KindMapCannotOpen, "cannot open the file", "ファイルを開けません")
QUILLANE_MESSAGE(KindMapUtf16, "the file is saved as UTF-16; save it as UTF-8 or CP932",
                 "UTF-16 で保存されています。UTF-8 か CP932 (シフト JIS) で保存し直してください")
QUILLANE_MESSAGE(KindMapNotText, "is neither UTF-8 nor CP932 (Shift_JIS) text",
                 "UTF-8 の文字列でも CP932 (シフト JIS) の文字列でもありません")
QUILLANE_MESSAGE(KindMapHeader, "the first line must be the header code,kind",
                 "最初の行には見出し code,kind を書いてください")
QUILLANE_MESSAGE(KindMapCells, "write one code and one kind, separated by a comma",
                 "コードと凡例の種類を一つずつ、コンマで区切って書いてください")
QUILLANE_MESSAGE(KindMapNoCode, "a row without a code", "コードのない行です")
QUILLANE_MESSAGE(KindMapUnknownKind, "'{0}' is no legend kind (quillane kinds lists them)",
                 "「{0}」という凡例の種類はありません (Combination.ini にありません)")
QUILLANE_MESSAGE(KindMapCodeTwice, "the code {0} is given twice", "コード {0} が二度書かれています")
QUILLANE_MESSAGE(KindMapNoHeader, "holds no header code,kind", "見出しの行 code,kind がありません")
// A table of codes refused, as the windows say it.
QUILLANE_MESSAGE(KindMapUnusable, "{0}", "コードの表を使えません: {0}")
// A feature's code that the table lacks (the QGIS symbol layer draws its line plain).
QUILLANE_MESSAGE(KindMapCodeInNoRow,
                 "kind_map {0}: the code '{1}' of the field {2} is in no row; the line is drawn plain",
                 "コードの表 {0}: 属性 {2} のコード「{1}」はどの行にもありません。この線は凡例なしで描きます")
QUILLANE_MESSAGE(LegendDrewNothing, "the legend line drew nothing",
                 "凡例線を描けませんでした (図形が一つもできません)")
// A kind asked for by name that Combination.ini does not list.
QUILLANE_MESSAGE(NoKindNamed, "no legend kind named \"{0}\" in {1}",
                 "凡例の種類「{0}」は {1} にありません")

// --- Input files read whole (points files, replay scripts, drawings to redraw).
QUILLANE_MESSAGE(InputPointsFile, "points file", "点のファイル")
QUILLANE_MESSAGE(InputScript, "script", "スクリプト")
QUILLANE_MESSAGE(InputDrawing, "drawing", "図面")
QUILLANE_MESSAGE(InputCannotOpen, "cannot open the {0}: {1}", "{0}を開けません: {1}")
QUILLANE_MESSAGE(InputCannotOpenPlain, "cannot open the {0}", "{0}を開けません")
QUILLANE_MESSAGE(InputCannotRead, "cannot read the {0}", "{0}を読めません")
QUILLANE_MESSAGE(InputFolder, "is a folder, not a {0}", "フォルダーです。{0}ではありません")
QUILLANE_MESSAGE(TextIsUtf16, "the text is UTF-16; save it as UTF-8 (or plain ASCII)",
                 "UTF-16 で保存されています。UTF-8 (または ASCII) で保存し直してください")
QUILLANE_MESSAGE(NotAPoint, "'{0}' is not a point; write X Y or X,Y in decimal numbers",
                 "「{0}」は点ではありません。一行に一点を「X Y」または「X,Y」の形で、数値で書いてください")
QUILLANE_MESSAGE(OneAcceptedPoint, "1 accepted point", "1 点")
QUILLANE_MESSAGE(AcceptedPoints, "{0} accepted points", "{0} 点")
QUILLANE_MESSAGE(TooFewFilePoints, "gives {0}; a legend line needs two",
                 "使える点が {0}です。凡例線には位置の異なる点が 2 点以上要ります")
QUILLANE_MESSAGE(TooManyFilePoints, "{0} points; a legend line takes at most {1}",
                 "点が {0} 点あります。一本の凡例線は {1} 点までです")

// --- The system's reasons (errno) in Japanese; English is strerror's text.
QUILLANE_SYSTEM_REASON(ENOENT, "ファイルまたはフォルダーがありません")
QUILLANE_SYSTEM_REASON(EACCES, "アクセスが許されていません")
QUILLANE_SYSTEM_REASON(EPERM, "操作が許されていません")
QUILLANE_SYSTEM_REASON(ENOSPC, "ディスクに空きがありません")
QUILLANE_SYSTEM_REASON(EDQUOT, "使える容量を超えました")
QUILLANE_SYSTEM_REASON(EROFS, "読み取り専用のファイルシステムです")
QUILLANE_SYSTEM_REASON(EISDIR, "フォルダーです")
QUILLANE_SYSTEM_REASON(ENOTDIR, "フォルダーではありません")
QUILLANE_SYSTEM_REASON(EEXIST, "既にあります")
QUILLANE_SYSTEM_REASON(ENAMETOOLONG, "名前が長すぎます")
QUILLANE_SYSTEM_REASON(EIO, "入出力エラーです")
QUILLANE_SYSTEM_REASON(EFBIG, "ファイルが大きすぎます")
QUILLANE_SYSTEM_REASON(ELOOP, "シンボリックリンクが多すぎるか、循環しています")
QUILLANE_SYSTEM_REASON(EMFILE, "開いているファイルが多すぎます")
QUILLANE_SYSTEM_REASON(EBUSY, "使用中です")
QUILLANE_SYSTEM_REASON(ETXTBSY, "使用中です")
QUILLANE_SYSTEM_REASON(EBADF, "ファイルが開かれていません")

#ifdef QUILLANE_SYSTEM_REASON_DEFAULTED
#undef QUILLANE_SYSTEM_REASON
#undef QUILLANE_SYSTEM_REASON_DEFAULTED
#endif
