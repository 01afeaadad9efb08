// The floor that whole runs of `quillane draw` are measured against: the
// least work that any program drawing the same legend must do. It reads the
// numbers of the input with strtod (a points file, or any text such as a
// GeoJSON file, whose numbers are taken as x y pairs of one path), walks the
// path at the legend's pitch, formats every point reached with to_chars and
// writes as many bytes as the drawing being compared has, then flushes them
// to the disk with fsync.
//
//   quillane_floor INPUT PITCH BYTES OUTPUT
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string ReadAll(const char* path)
{
    std::string text;
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        return text;
    }
    char buffer[1 << 16];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, n);
    }
    std::fclose(file);
    return text;
}

// Every number of the text, in order.
std::vector<double> Numbers(const std::string& text)
{
    std::vector<double> numbers;
    const char* p = text.c_str();
    while (*p != '\0') {
        const bool starts =
            (*p >= '0' && *p <= '9') || ((*p == '-' || *p == '.') && p[1] >= '0' && p[1] <= '9');
        if (!starts) {
            ++p;
            continue;
        }
        char* end = nullptr;
        numbers.push_back(std::strtod(p, &end));
        p = end;
    }
    return numbers;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: quillane_floor INPUT PITCH BYTES OUTPUT\n");
        return 2;
    }
    const std::vector<double> numbers = Numbers(ReadAll(argv[1]));
    const double pitch = std::strtod(argv[2], nullptr);
    const auto bytes = static_cast<std::size_t>(std::strtoull(argv[3], nullptr, 10));
    if (numbers.size() < 4 || !(pitch > 0.0)) {
        std::fprintf(stderr, "quillane_floor: the input needs two points and a positive pitch\n");
        return 1;
    }
    const int fd = ::open(argv[4], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        std::perror(argv[4]);
        return 1;
    }
    std::vector<char> out;
    out.reserve(1 << 16);
    std::size_t written = 0;
    const auto flush = [&] {
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = ::write(fd, out.data() + done, out.size() - done);
            if (n <= 0) {
                std::perror("write");
                std::exit(1);
            }
            done += static_cast<std::size_t>(n);
        }
        written += out.size();
        out.clear();
    };
    const auto put = [&](double value) {
        char text[32];
        const auto result = std::to_chars(text, text + sizeof text, value);
        out.insert(out.end(), text, result.ptr);
        out.push_back(' ');
    };
    // The path is walked again and again until the bytes are all there; a
    // drawing stamps several primitives per pitch, so one walk is not enough.
    const std::size_t points = numbers.size() / 2;
    while (written + out.size() < bytes) {
        double carried = 0.0;
        for (std::size_t i = 1; i < points && written + out.size() < bytes; ++i) {
            const double x0 = numbers[2 * i - 2];
            const double y0 = numbers[2 * i - 1];
            const double dx = numbers[2 * i] - x0;
            const double dy = numbers[2 * i + 1] - y0;
            const double length = std::hypot(dx, dy);
            double at = pitch - carried;
            for (; at <= length && written + out.size() < bytes; at += pitch) {
                put(x0 + dx * at / length);
                put(y0 + dy * at / length);
                out.push_back('\n');
                if (out.size() >= (1 << 16) - 64) {
                    flush();
                }
            }
            carried = length - (at - pitch);
        }
        put(numbers[0]);
        put(numbers[1]);
        out.push_back('\n');
    }
    if (written + out.size() > bytes) {
        out.resize(bytes - written);
    }
    flush();
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        std::perror(argv[4]);
        return 1;
    }
    return 0;
}
