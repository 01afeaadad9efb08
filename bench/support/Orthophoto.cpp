// The benchmarks' large picture, written with GDAL (see Orthophoto.h).
#include "Orthophoto.h"

#include <cpl_string.h>
#include <gdal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace quillane::bench {

// Writes under a ".part" name and renames only after the dataset is closed, so a run cut short
// leaves no half-written file that the next run would take for the finished picture.
std::string Orthophoto()
{
    constexpr int kSide = kOrthophotoSide;
    const auto path = std::filesystem::temp_directory_path() / "quillane-bench-orthophoto-10k.tif";
    if (std::filesystem::exists(path)) {
        return path.string();
    }
    GDALAllRegister();
    const auto partial = path.string() + ".part";
    char** options = nullptr;
    options = CSLSetNameValue(options, "TILED", "YES");
    options = CSLSetNameValue(options, "COMPRESS", "DEFLATE");
    GDALDatasetH dataset = GDALCreate(GDALGetDriverByName("GTiff"), partial.c_str(), kSide, kSide,
                                      3, GDT_Byte, options);
    CSLDestroy(options);
    // Half a metre per pixel with rows running south: 10,000 pixels span 5,000 m, so the picture
    // ends at -15000 in the east and -35000 in the south.
    double transform[6] = {-20000.0, 0.5, 0.0, -30000.0, 0.0, -0.5};
    GDALSetGeoTransform(dataset, transform);
    GDALSetProjection(dataset, "EPSG:6677");
    // One buffer of 256 full rows serves all strips; as 10,000 = 39 × 256 + 16, the last strip
    // fills only 16 of them.
    std::vector<unsigned char> rows(static_cast<std::size_t>(kSide) * 256);
    for (int band = 1; band <= 3; ++band) {
        GDALRasterBandH b = GDALGetRasterBand(dataset, band);
        for (int top = 0; top < kSide; top += 256) {
            const int count = std::min(256, kSide - top);
            for (int r = 0; r < count; ++r) {
                for (int c = 0; c < kSide; ++c) {
                    // The cast keeps the low eight bits. The bands differ by the factor: column 14
                    // of row 10 gives (2 + 2) * 2 + 4 = 12 in band 2.
                    rows[static_cast<std::size_t>(r) * kSide + c] = static_cast<unsigned char>(
                        (c / 7 + (top + r) / 5) * band + (c ^ (top + r)));
                }
            }
            if (GDALRasterIO(b, GF_Write, 0, top, kSide, count, rows.data(), kSide, count, GDT_Byte,
                             0, 0) != CE_None) {
                std::abort();
            }
        }
    }
    int levels[] = {2, 4, 8, 16, 32, 64};
    if (GDALBuildOverviews(dataset, "AVERAGE", 6, levels, 0, nullptr, nullptr, nullptr) !=
        CE_None) {
        std::abort();
    }
    GDALClose(dataset);
    std::filesystem::rename(partial, path);
    return path.string();
}

} // namespace quillane::bench
