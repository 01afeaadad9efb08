#include "maps/MapWriter.h"

#include "maps/GeoJsonWriter.h"
#include "maps/MapBackend.h"

#include "base/FileOutput.h"
#include "base/FileRules.h"
#include "base/Interruption.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <numbers>
#include <string_view>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillane::maps {

namespace {

// The file that an output asked for as `path` replaces, its symbolic links
// followed as every output's are (base/FileOutput.h); refused, as theirs
// are, when it or a companion exists and may not be written.
std::string OutputTarget(const std::string& path, GisFormat format)
{
    std::string target = FollowLinks(path);
    for (const std::string& file : GisFilesOf(target, format)) {
        if (IsWriteProtected(file)) {
            throw MapError(MapProblem::WriteFailed, path,
                           (file == target ? std::string("the file") : file) +
                               " is write-protected and is not replaced");
        }
    }
    return target;
}

constexpr std::string_view kScratchPrefix = ".quillane-gis-";

// The scratch folders in `folder` of earlier writes whose writer is gone (a
// run killed, or one interrupted where the folder could not be removed
// while its files were open): no writer holds their lock, and they are
// older than a write takes to lock its own. Failures are passed over; the
// folders only take space.
void RemoveAbandonedScratchFolders(const std::string& folder)
{
    std::error_code error;
    std::vector<std::string> abandoned;
    for (auto entry = std::filesystem::directory_iterator(folder, error);
         !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.size() != kScratchPrefix.size() + 6 || name.rfind(kScratchPrefix, 0) != 0) {
            continue;
        }
        const std::string path = entry->path().string();
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
            continue;
        }
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        if (IsAbandoned(fd)) {
            abandoned.push_back(path);
        }
        ::close(fd);
    }
    for (const std::string& path : abandoned) {
        std::filesystem::remove_all(path, error);
    }
}

// A temporary folder beside the output's `target`, removed with what it
// holds when it goes out of scope; failures name the output as `path`. It
// is locked while it is in use, so that a later write can tell it from one
// left behind (RemoveAbandonedScratchFolders).
class ScratchFolder {
public:
    ScratchFolder(const std::string& target, const std::string& path)
    {
        RemoveAbandonedScratchFolders(FolderOf(target));
        std::string pattern = FolderOf(target) + "/" + std::string(kScratchPrefix) + "XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw MapError(MapProblem::WriteFailed, path,
                           std::string("cannot make a temporary folder beside it: ") +
                               std::strerror(errno));
        }
        path_ = pattern;
        listed_.List(path_, true);
        lock_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (lock_ >= 0) {
            ::flock(lock_, LOCK_EX | LOCK_NB);
        }
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
        listed_.Release();
        if (lock_ >= 0) {
            ::close(lock_);
        }
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& Path() const { return path_; }

private:
    std::string path_;
    RemovedOnInterrupt listed_; // removed by an interrupting signal too
    int lock_ = -1;
};

// The library leaves what it wrote to the system's cache; flushed to the
// disk before it is renamed over the old file, a crash leaves the old file
// or the new one, whole. False with errno set.
bool SyncToDisk(const std::string& path, bool folder = false)
{
    const int fd = ::open(path.c_str(), (folder ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

// The name a file at `path` is written under in `scratch`.
std::string ScratchPathOf(const ScratchFolder& scratch, const std::string& path)
{
    return scratch.Path() + "/" + std::filesystem::path(path).filename().string();
}

// Moves the file the library made at `scratchPath` (and its companions)
// over `target` (OutputTarget of `path`), each flushed to the disk first;
// a file replaced keeps its permission bits.
void PutInPlace(const std::string& scratchPath, const std::string& target, GisFormat format,
                const std::string& path)
{
    // Every file the library made goes into place; a companion of an earlier
    // write that this one did not make (a marks layer of a drawing that no
    // longer has marks) goes, so that the set stays one drawing's.
    const std::vector<std::string> finals = GisFilesOf(target, format);
    const std::vector<std::string> made = GisFilesOf(scratchPath, format);
    for (std::size_t i = 0; i < made.size(); ++i) {
        const std::string& file = made[i];
        std::error_code error;
        if (!std::filesystem::exists(file, error)) {
            continue;
        }
        struct stat existing {};
        if (::stat(finals[i].c_str(), &existing) == 0 && S_ISREG(existing.st_mode) &&
            ::chmod(file.c_str(), existing.st_mode & 07777) != 0) {
            throw MapError(MapProblem::WriteFailed, path,
                           "cannot copy the permissions of " + finals[i] + ": " +
                               std::strerror(errno));
        }
        if (!SyncToDisk(file)) {
            throw MapError(MapProblem::WriteFailed, path,
                           "cannot flush " + file + " to the disk: " + std::strerror(errno));
        }
    }
    for (std::size_t i = 0; i < finals.size(); ++i) {
        std::error_code error;
        if (std::filesystem::exists(made[i], error)) {
            std::filesystem::rename(made[i], finals[i], error);
            if (error) {
                throw MapError(MapProblem::WriteFailed, path,
                               "cannot move " + finals[i] + " into place: " + error.message());
            }
        } else if (i > 0) {
            std::filesystem::remove(finals[i], error);
        }
    }
    // The renames themselves; a failure here is not reported, the files
    // being complete and in place by then.
    SyncToDisk(FolderOf(target), true);
}

// Features kept aside in a file of the scratch folder until the file they
// go to can be written, a piece at a time: what is held does not grow with
// the pieces.
class FeatureSpill {
public:
    FeatureSpill(std::string file, std::string output)
        : file_(std::move(file)), output_(std::move(output)),
          stream_(std::fopen(file_.c_str(), "w+b"))
    {
        if (stream_ == nullptr) {
            Fail("cannot keep its features aside");
        }
    }
    ~FeatureSpill()
    {
        if (stream_ != nullptr) {
            std::fclose(stream_);
        }
    }
    FeatureSpill(const FeatureSpill&) = delete;
    FeatureSpill& operator=(const FeatureSpill&) = delete;

    void Put(const FeatureSet& piece)
    {
        buffer_.clear();
        PutNumber(piece.attributes.size());
        for (const FeatureAttributes& a : piece.attributes) {
            PutNumber(a.legend);
            PutText(a.kind);
            PutNumber(a.curve);
            PutNumber(a.mag);
            PutText(a.part);
            PutText(a.pattern);
            PutNumber(a.style1);
            PutNumber(a.style2);
            PutNumber(a.layer);
            PutText(a.layerName);
        }
        PutNumber(piece.features.size());
        for (const Feature& f : piece.features) {
            PutNumber(static_cast<int>(f.shape));
            PutNumber(f.points.size());
            for (const MapPoint& p : f.points) {
                PutNumber(p.x);
                PutNumber(p.y);
            }
            for (const double value : {f.center.x, f.center.y, f.radius, f.startAngle, f.sweep, f.size}) {
                PutNumber(value);
            }
            PutText(f.text);
            PutNumber(f.attributes);
        }
        if (std::fwrite(buffer_.data(), 1, buffer_.size(), stream_) != buffer_.size()) {
            Fail("cannot keep its features aside");
        }
    }

    void Rewind()
    {
        if (std::fflush(stream_) != 0 || std::fseek(stream_, 0, SEEK_SET) != 0) {
            Fail("cannot read back the features kept aside");
        }
    }

    // The next piece into `piece` (its features and attributes); false at the end.
    bool Next(FeatureSet& piece)
    {
        piece.features.clear();
        piece.attributes.clear();
        std::size_t count = 0;
        if (std::fread(&count, sizeof count, 1, stream_) != 1) {
            if (std::ferror(stream_) != 0) {
                Fail("cannot read back the features kept aside");
            }
            return false;
        }
        piece.attributes.resize(count);
        for (FeatureAttributes& a : piece.attributes) {
            Take(a.legend);
            TakeText(a.kind);
            Take(a.curve);
            Take(a.mag);
            TakeText(a.part);
            TakeText(a.pattern);
            Take(a.style1);
            Take(a.style2);
            Take(a.layer);
            TakeText(a.layerName);
        }
        Take(count);
        piece.features.resize(count);
        for (Feature& f : piece.features) {
            int shape = 0;
            Take(shape);
            f.shape = static_cast<FeatureShape>(shape);
            std::size_t points = 0;
            Take(points);
            f.points.resize(points);
            for (MapPoint& p : f.points) {
                Take(p.x);
                Take(p.y);
            }
            for (double* value : {&f.center.x, &f.center.y, &f.radius, &f.startAngle, &f.sweep, &f.size}) {
                Take(*value);
            }
            TakeText(f.text);
            Take(f.attributes);
        }
        return true;
    }

private:
    template <typename T> void PutNumber(T value)
    {
        const auto* bytes = reinterpret_cast<const char*>(&value);
        buffer_.append(bytes, sizeof value);
    }
    void PutText(const std::string& text)
    {
        PutNumber(text.size());
        buffer_ += text;
    }
    template <typename T> void Take(T& value)
    {
        if (std::fread(&value, sizeof value, 1, stream_) != 1) {
            Fail("cannot read back the features kept aside");
        }
    }
    void TakeText(std::string& text)
    {
        std::size_t size = 0;
        Take(size);
        text.resize(size);
        if (size > 0 && std::fread(text.data(), 1, size, stream_) != size) {
            Fail("cannot read back the features kept aside");
        }
    }
    [[noreturn]] void Fail(const char* what) const
    {
        throw MapError(MapProblem::WriteFailed, output_, std::string(what) + ": " + std::strerror(errno));
    }

    std::string file_;
    std::string output_;
    std::FILE* stream_;
    std::string buffer_;
};

} // namespace

std::vector<std::string> GisFilesOf(const std::string& path, GisFormat format)
{
    if (format != GisFormat::Shapefile) {
        return {path};
    }
    const std::string stem = path.substr(0, path.size() - 4);
    const std::string extension = path.substr(path.size() - 4);
    std::vector<std::string> files;
    for (const std::string& base : {stem, stem + "_marks", stem + "_texts"}) {
        for (const char* companion : {".shp", ".shx", ".dbf", ".prj", ".cpg"}) {
            files.push_back(base + (std::string_view(companion) == ".shp" ? extension : companion));
        }
    }
    return files;
}

void WriteGisLayers(const std::string& path, GisFormat format, const FeatureSet& layers)
{
    if (format == GisFormat::GeoJson) {
        WriteGeoJson(path, layers);
        return;
    }
    MapBackend* backend = LinkedMapBackend();
    if (backend == nullptr) {
        throw MapError(MapProblem::NotAvailable, path);
    }
    const std::string target = OutputTarget(path, format);
    const ScratchFolder scratch(target, path);
    const std::string scratchPath = ScratchPathOf(scratch, target);
    const BackendStatus status = backend->Write(scratchPath, format, layers);
    if (status.problem != MapProblem::None) {
        throw MapError(status.problem, path, status.detail, status.limit);
    }
    PutInPlace(scratchPath, target, format, path);
}

struct GisLayersStream::State {
    State(const std::string& path, GisFormat format)
        : target(OutputTarget(path, format)), scratch(target, path),
          scratchPath(ScratchPathOf(scratch, target))
    {
    }
    std::string target;
    ScratchFolder scratch;
    std::string scratchPath;
    std::unique_ptr<LayerWriting> writing;
    std::unique_ptr<FeatureSpill> spill;
};

GisLayersStream::GisLayersStream(std::string path, GisFormat format, MapCrs crs)
    : path_(std::move(path)), format_(format), crs_(std::move(crs))
{
}

GisLayersStream::~GisLayersStream() = default;

void GisLayersStream::Add(const FeatureSet& piece)
{
    if (format_ == GisFormat::GeoJson) {
        if (!geoJson_) {
            geoJson_ = std::make_unique<GeoJsonStream>(path_, crs_);
        }
        geoJson_->Add(piece);
        return;
    }
    if (!state_) {
        state_ = std::make_unique<State>(path_, format_);
        if (format_ == GisFormat::GeoPackage) {
            Open(*state_);
        } else {
            state_->spill = std::make_unique<FeatureSpill>(state_->scratch.Path() + "/features", path_);
        }
    }
    if (state_->writing) {
        Check(state_->writing->Write(piece));
    } else {
        state_->spill->Put(piece);
    }
}

void GisLayersStream::Finish(const std::vector<std::pair<std::int32_t, std::string>>& layerNames,
                             const FeatureSet& head)
{
    if (format_ == GisFormat::GeoJson) {
        if (!geoJson_) {
            Add(FeatureSet{});
        }
        geoJson_->Finish(layerNames, head.arcTolerance);
        geoJson_.reset();
        return;
    }
    if (!state_) {
        Add(FeatureSet{});
    }
    State& state = *state_;
    if (state.spill) {
        // The features written now that the layers' names and the arcs'
        // tolerance are known, piece by piece as they were kept.
        Open(state);
        const std::map<std::int32_t, std::string> names(layerNames.begin(), layerNames.end());
        FeatureSet piece;
        piece.arcTolerance = head.arcTolerance;
        state.spill->Rewind();
        while (state.spill->Next(piece)) {
            for (auto& a : piece.attributes) {
                const auto found = names.find(a.layer);
                a.layerName = found != names.end() ? found->second : std::string();
            }
            Check(state.writing->Write(piece));
        }
        state.spill.reset();
        Check(state.writing->Finish({}, head));
    } else {
        Check(state.writing->Finish(layerNames, head));
    }
    state.writing.reset();
    PutInPlace(state.scratchPath, state.target, format_, path_);
    state_.reset();
}

void GisLayersStream::Open(State& state)
{
    MapBackend* backend = LinkedMapBackend();
    if (backend == nullptr) {
        throw MapError(MapProblem::NotAvailable, path_);
    }
    Check(backend->OpenWriting(state.scratchPath, format_, crs_, state.writing));
}

void GisLayersStream::Check(const BackendStatus& status) const
{
    if (status.problem != MapProblem::None) {
        throw MapError(status.problem, path_, status.detail, status.limit);
    }
}

} // namespace quillane::maps
