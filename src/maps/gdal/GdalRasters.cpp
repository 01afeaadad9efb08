// Raster maps through GDAL: a georeferenced image read window by window,
// warped on the fly into the drawing's system where it has another.
#include "maps/gdal/GdalReading.h"

#include <gdalwarper.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillane::maps::gdal {

namespace {

// Holds a georeferenced image and, where it had to be reprojected, the warped view laid over it.
// The constructor settles size, bounds and band roles once from whichever of the two is shown.
// ReadWindow then relies on those fields for each window it reads, turning GDAL's bytes into
// packed 32-bit pixels. Apart from the datasets themselves nothing changes after construction.
class GdalRaster final : public RasterSource {
public:
    GdalRaster(DatasetPtr source, DatasetPtr warped)
        : source_(std::move(source)), warped_(std::move(warped))
    {
        GDALDataset& shown = Shown();
        info_.width = shown.GetRasterXSize();
        info_.height = shown.GetRasterYSize();
        info_.bands = shown.GetRasterCount();
        shown.GetGeoTransform(info_.geoTransform.data());
        info_.overviews = info_.bands > 0 ? shown.GetRasterBand(1)->GetOverviewCount() : 0;
        // All four corners are added, since a rotated or sheared transform can put the extremes at
        // any of them. With t = {100, 2, 0, 500, 0, -2} and 10 by 5 pixels, the corner (10, 5)
        // falls at x = 100 + 20 = 120, y = 500 - 10 = 490.
        const auto& t = info_.geoTransform;
        for (const auto& [col, row] :
             {std::pair<double, double>{0, 0},
              {static_cast<double>(info_.width), 0},
              {0, static_cast<double>(info_.height)},
              {static_cast<double>(info_.width), static_cast<double>(info_.height)}}) {
            info_.bounds.Add(
                MapPoint{t[0] + col * t[1] + row * t[2], t[3] + col * t[4] + row * t[5]});
        }
        ClassifyBands();
    }
    ~GdalRaster() override
    {
        warped_.reset(); // before the source it reads
    }

    const RasterInfo& Info() const override { return info_; }

    // The window is in pixels of the shown image, and its part inside the image is scaled to
    // outWidth by outHeight. An empty image comes back when nothing overlaps, the output size is
    // not positive, there are no bands or GDAL fails to read.
    RasterImage ReadWindow(int column, int row, int width, int height, int outWidth,
                           int outHeight) const override
    {
        // Both edges are clamped apart: column -20 with width 50 on an image 100 wide gives c0 = 0
        // and c1 = 30. The output size is not cut down with it, so those 30 columns fill the whole
        // outWidth; callers must place the result by its bounds, not by the window they asked for.
        const int c0 = std::clamp(column, 0, info_.width);
        const int r0 = std::clamp(row, 0, info_.height);
        const int c1 = std::clamp(column + std::max(width, 0), 0, info_.width);
        const int r1 = std::clamp(row + std::max(height, 0), 0, info_.height);
        if (c1 <= c0 || r1 <= r0 || outWidth <= 0 || outHeight <= 0 || bands_.empty()) {
            return {};
        }
        // A GDAL dataset must not be used by two threads at once, and reading changes its state
        // even though this method is const.
        const std::lock_guard<std::mutex> lock(mutex_);
        const QuietGdal quiet;
        RasterImage image;
        image.width = outWidth;
        image.height = outHeight;
        // Widened before multiplying, so that a large output does not overflow int.
        const std::size_t pixels = static_cast<std::size_t>(outWidth) * outHeight;
        std::vector<GByte> values(pixels * bands_.size());
        std::vector<int> bandMap(bands_.begin(), bands_.end());
        GDALRasterIOExtraArg extra;
        INIT_RASTERIO_EXTRA_ARG(extra);
        const int count = static_cast<int>(bandMap.size());
        // The spacings interleave the bands pixel by pixel: with 4 bands and outWidth 256, samples
        // of a pixel lie 1 byte apart, pixels 4 and rows 1024. Reading as GDT_Byte makes GDAL
        // clamp wider sample types to 0..255.
        if (Shown().RasterIO(GF_Read, c0, r0, c1 - c0, r1 - r0, values.data(), outWidth, outHeight,
                             GDT_Byte, count, bandMap.data(), count,
                             static_cast<GSpacing>(outWidth) * count, 1, &extra) != CE_None) {
            return {};
        }
        image.pixels.resize(pixels);
        for (std::size_t i = 0; i < pixels; ++i) {
            const GByte* v = &values[i * bands_.size()];
            std::uint32_t r = 0, g = 0, b = 0, a = 255;
            if (palette_) {
                // An index without an entry in the table leaves the pixel at the black set above.
                const GDALColorEntry* entry = palette_->GetColorEntry(v[0]);
                if (entry != nullptr) {
                    r = static_cast<std::uint32_t>(entry->c1);
                    g = static_cast<std::uint32_t>(entry->c2);
                    b = static_cast<std::uint32_t>(entry->c3);
                    a = static_cast<std::uint32_t>(entry->c4);
                }
            } else if (colourBands_ >= 3) {
                r = v[0];
                g = v[1];
                b = v[2];
            } else {
                r = g = b = v[0];
            }
            // An alpha band overrides the palette's own alpha, and the no-data value counts only
            // without such a band. For a palette image the comparison is with the raw index, not
            // with the colour it stands for.
            if (alphaIndex_ >= 0) {
                a = v[alphaIndex_];
            } else if (noData_ && v[0] == *noData_) {
                a = 0;
            }
            // Packed as 0xAARRGGBB: a = 255, r = 18, g = 52, b = 86 give 0xFF123456.
            image.pixels[i] = (a << 24) | (r << 16) | (g << 8) | b;
        }
        // Bounds of the clamped window, again from all four corners because of rotation.
        const auto& t = info_.geoTransform;
        for (const auto& [col, rw] :
             {std::pair<double, double>{c0, r0}, {c1, r0}, {c0, r1}, {c1, r1}}) {
            image.bounds.Add(
                MapPoint{t[0] + col * t[1] + rw * t[2], t[3] + col * t[4] + rw * t[5]});
        }
        return image;
    }

private:
    GDALDataset& Shown() const { return warped_ ? *warped_ : *source_; }

    // Which bands give red, green, blue and alpha.
    void ClassifyBands()
    {
        GDALDataset& shown = Shown();
        const int count = shown.GetRasterCount();
        if (count == 0) {
            return;
        }
        int alpha = 0;
        for (int i = 1; i <= count; ++i) {
            if (shown.GetRasterBand(i)->GetColorInterpretation() == GCI_AlphaBand) {
                alpha = i;
            }
        }
        // Colour goes by position: from three bands on, the first three are red, green and blue;
        // with fewer, the first is grey or a palette index.
        if (count >= 3) {
            bands_ = {1, 2, 3};
            colourBands_ = 3;
        } else {
            bands_ = {1};
            colourBands_ = 1;
            GDALRasterBand* band = shown.GetRasterBand(1);
            if (band->GetColorInterpretation() == GCI_PaletteIndex && band->GetColorTable()) {
                palette_ = band->GetColorTable();
            }
        }
        // alphaIndex_ is the place within a read pixel, not GDAL's band number. Grey with alpha in
        // band 2 gives bands_ = {1, 2} and alphaIndex_ = 1. An alpha band already among the colour
        // bands is not added twice, and alphaIndex_ then stays -1.
        if (alpha > 0 && std::find(bands_.begin(), bands_.end(), alpha) == bands_.end()) {
            alphaIndex_ = static_cast<int>(bands_.size());
            bands_.push_back(alpha);
        }
        int hasNoData = FALSE;
        const double noData = shown.GetRasterBand(1)->GetNoDataValue(&hasNoData);
        // Pixels are compared as bytes, so a no-data value such as -9999 or 0.5 could match none
        // and is dropped.
        if (hasNoData && noData >= 0 && noData <= 255 && noData == std::floor(noData)) {
            noData_ = static_cast<GByte>(noData);
        }
    }

    DatasetPtr source_;
    DatasetPtr warped_;
    RasterInfo info_;
    // GDAL band numbers, counted from 1, in the order their samples lie in each pixel read.
    std::vector<int> bands_;
    int colourBands_ = 0;
    int alphaIndex_ = -1;
    std::optional<GByte> noData_;
    // Borrowed from a band of the shown dataset, so it is valid only while that dataset is held.
    const GDALColorTable* palette_ = nullptr;
    mutable std::mutex mutex_;
};

// A TIFF cut short (a copy broken off, a download not finished) opens, its
// header being whole, but its picture is not there: every window read would
// give nothing and the map would show blank without a word. The block of
// picture data that lies furthest into the file is read once, so that such
// a file is refused as it is opened, with the reader's own reason.
BackendStatus CheckTiffData(GDALDataset& dataset)
{
    GDALDriver* driver = dataset.GetDriver();
    if (driver == nullptr || std::string_view(driver->GetDescription()) != "GTiff") {
        return {};
    }
    GDALRasterBand* furthest = nullptr;
    int furthestX = 0;
    int furthestY = 0;
    unsigned long long furthestEnd = 0;
    // Bands stored pixel by pixel share their blocks: the first tells them all.
    const char* interleave = dataset.GetMetadataItem("INTERLEAVE", "IMAGE_STRUCTURE");
    const bool bandByBand = interleave != nullptr && std::string_view(interleave) == "BAND";
    const int bands = bandByBand ? dataset.GetRasterCount() : std::min(1, dataset.GetRasterCount());
    for (int i = 1; i <= bands; ++i) {
        GDALRasterBand* band = dataset.GetRasterBand(i);
        int blockWidth = 0;
        int blockHeight = 0;
        band->GetBlockSize(&blockWidth, &blockHeight);
        if (blockWidth <= 0 || blockHeight <= 0) {
            continue;
        }
        // Rounded up to count a partly filled last block: 1000 pixels in blocks of 256 make (1000
        // + 255) / 256 = 4.
        const int across = (band->GetXSize() + blockWidth - 1) / blockWidth;
        const int down = (band->GetYSize() + blockHeight - 1) / blockHeight;
        for (int y = 0; y < down; ++y) {
            for (int x = 0; x < across; ++x) {
                const std::string at = std::to_string(x) + "_" + std::to_string(y);
                const char* offset = band->GetMetadataItem(("BLOCK_OFFSET_" + at).c_str(), "TIFF");
                const char* size = band->GetMetadataItem(("BLOCK_SIZE_" + at).c_str(), "TIFF");
                if (offset == nullptr || size == nullptr) {
                    // A block the file leaves out (a sparse file) is blank on purpose.
                    continue;
                }
                const unsigned long long end = std::strtoull(offset, nullptr, 10) + std::strtoull(size, nullptr, 10);
                if (end > furthestEnd) {
                    furthestEnd = end;
                    furthest = band;
                    furthestX = x;
                    furthestY = y;
                }
            }
        }
    }
    if (furthest == nullptr) {
        return {};
    }
    // The reader's first complaint says what is missing ("Read error at
    // scanline ...; got 0 bytes, expected 4096"); the last is GDAL's own
    // summary with its function names.
    std::string reason;
    // The handler has no captures and reaches `reason` through the user data, so it must be popped
    // before `reason` goes out of scope.
    CPLPushErrorHandlerEx(
        [](CPLErr level, CPLErrorNum, const char* message) {
            auto* first = static_cast<std::string*>(CPLGetErrorHandlerUserData());
            if (level >= CE_Failure && first->empty() && message != nullptr) {
                *first = message;
            }
        },
        &reason);
    // Forces the block to be read and returns it locked, or null on failure; the lock has to be
    // dropped for the block cache to be able to free it.
    GDALRasterBlock* block = furthest->GetLockedBlockRef(furthestX, furthestY);
    CPLPopErrorHandler();
    CPLErrorReset();
    if (block == nullptr) {
        return {MapProblem::ReadFailed,
                !reason.empty() ? reason : "its picture data stops short of byte " + std::to_string(furthestEnd)};
    }
    block->DropLock();
    return {};
}

} // namespace

// Takes over the dataset and assigns `map` only at the very end, so a failure leaves the caller's
// map as it was.
BackendStatus ReadRaster(DatasetPtr dataset, const BackendRequest& request, MapFile& map)
{
    GeoTransform transform{};
    // The identity transform is what GDAL gives for an image without a position, so it is refused
    // even when the call succeeds.
    if (dataset->GetGeoTransform(transform.data()) != CE_None ||
        transform == GeoTransform{0, 1, 0, 0, 0, 1}) {
        return {MapProblem::NotGeoreferenced, {}};
    }
    if (dataset->GetRasterCount() == 0) {
        return {MapProblem::NoLayers, {}};
    }
    // Checked on the source, before any warping: a warped view has another driver and would pass
    // unchecked.
    if (BackendStatus data = CheckTiffData(*dataset); data.problem != MapProblem::None) {
        return data;
    }
    MapFile result;
    result.kind = MapKind::Raster;
    result.driver = dataset->GetDriver() != nullptr ? dataset->GetDriver()->GetDescription() : "";
    result.crs = ToMapCrs(dataset->GetSpatialRef());
    DatasetPtr warped;
    // Without a target, or with an image whose own system is unknown, the image keeps its own
    // coordinates and transformedTo is not set.
    if (!request.target.Empty() && !result.crs.Empty()) {
        OGRSpatialReference from(*dataset->GetSpatialRef());
        OGRSpatialReference to;
        if (!ImportCrs(request.target, to)) {
            return {
                MapProblem::CannotTransform,
                TransformDetail(result.crs, request.target, "the drawing's system is not known")};
        }
        if (!from.IsSame(&to)) {
            char* toWkt = nullptr;
            to.exportToWkt(&toWkt);
            CPLErrorReset();
            // Creates a virtual dataset that warps as windows are read, so no pixels are computed
            // here. Nearest neighbour keeps palette indexes intact, where blending two would give
            // an unrelated colour.
            warped.reset(GDALDataset::FromHandle(
                GDALAutoCreateWarpedVRT(GDALDataset::ToHandle(dataset.get()), nullptr, toWkt,
                                        GRA_NearestNeighbour, 0.125, nullptr)));
            CPLFree(toWkt);
            if (!warped) {
                return {MapProblem::CannotTransform,
                        TransformDetail(result.crs, request.target, QuietGdal::LastMessage())};
            }
            result.transformedTo = request.target;
        }
    }
    // Both datasets move into the raster here, so whatever is needed from `dataset` has to be read
    // before this.
    auto raster = std::make_shared<GdalRaster>(std::move(dataset), std::move(warped));
    result.bounds = raster->Info().bounds;
    result.raster = std::move(raster);
    map = std::move(result);
    return {};
}

} // namespace quillane::maps::gdal
