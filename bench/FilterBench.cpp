// The filter's near-limit reference loop: the same filter as bench/filter.sh (window A passes
// channel 1; events with MPT 200 µs and LOCK 1000 µs; interferences 1000 µs back and 2000 µs
// forward) over a DiSP or Spartan 3000 file, writing the same bytes as `lumetra filter`.
// 1 MiB blocks are read into a page-aligned buffer, each record's fixed layout is decoded
// inline, and the kept records go through a page-aligned 1 MiB block into a temporary file
// beside the destination, which is synced and renamed over it as every project writer does.
//   bench_filter disp|spartan hits|events|mech SOURCE DEST
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/AtomicFile.h"
#include "datafiles/AETime.h"
#include "datafiles/Endian.h"

namespace {

constexpr std::size_t kBlock = 1u << 20;
constexpr std::size_t kPage = 4096;
constexpr std::size_t kCarry = 64u << 10;  // room before the block for a message cut by its end
constexpr std::size_t kMaxMessage = 50000;

constexpr std::uint64_t kMptTicks = 200 * 4;
constexpr std::uint64_t kLockTicks = 1000 * 4;
constexpr std::uint64_t kBackTicks = 1000 * 4;
constexpr std::uint64_t kLengthTicks = (1000 + 2000) * 4;
constexpr std::uint8_t kMarkerChannel = 1;

[[noreturn]] void Die(const char* what) {
    std::perror(what);
    std::exit(1);
}

std::uint8_t* PageBuffer(std::size_t bytes) {
    auto* p = static_cast<std::uint8_t*>(std::aligned_alloc(kPage, bytes));
    if (!p) Die("aligned_alloc");
    return p;
}

// The source in 1 MiB page-aligned reads; the unread tail of a block moves in front of the next.
class Source {
public:
    explicit Source(const char* path) : fd_(open(path, O_RDONLY)), base_(PageBuffer(kCarry + kBlock)) {
        if (fd_ < 0) Die(path);
    }
    ~Source() {
        close(fd_);
        std::free(base_);
    }
    void Rewind(off_t at) {
        if (lseek(fd_, at, SEEK_SET) != at) Die("lseek");
        p_ = end_ = base_ + kCarry;
        eof_ = false;
    }
    // At least n bytes from the position, or false at the end of the file.
    bool Have(std::size_t n) {
        while (static_cast<std::size_t>(end_ - p_) < n) {
            const std::size_t left = static_cast<std::size_t>(end_ - p_);
            if (eof_ || left > kCarry) return false;
            std::uint8_t* block = base_ + kCarry;
            std::memmove(block - left, p_, left);
            std::size_t got = 0;
            while (got < kBlock) {
                const ssize_t r = read(fd_, block + got, kBlock - got);
                if (r < 0) Die("read");
                if (r == 0) break;
                got += static_cast<std::size_t>(r);
            }
            eof_ = got < kBlock;
            p_ = block - left;
            end_ = block + got;
        }
        return true;
    }
    const std::uint8_t* At() const { return p_; }
    void Skip(std::size_t n) { p_ += n; }

private:
    int fd_;
    std::uint8_t* base_;
    std::uint8_t* p_ = nullptr;
    std::uint8_t* end_ = nullptr;
    bool eof_ = false;
};

// Kept records through one page-aligned block into the atomically replaced destination.
class Destination {
public:
    explicit Destination(const std::string& path) : file_(path), buf_(PageBuffer(kBlock)) {
        if (!file_.IsOpen()) Die(path.c_str());
        file_.StartWriteBack();
    }
    ~Destination() { std::free(buf_); }
    void Put(const std::uint8_t* p, std::size_t n) {
        if (len_ + n > kBlock) Drain();
        std::memcpy(buf_ + len_, p, n);
        len_ += n;
    }
    void Drain() {
        for (std::size_t done = 0; done < len_;) {
            const ssize_t w = write(file_.Descriptor(), buf_ + done, len_ - done);
            if (w <= 0) Die("write");
            done += static_cast<std::size_t>(w);
        }
        len_ = 0;
    }
    void PutAt(off_t at, const std::uint8_t* p, std::size_t n) {
        if (pwrite(file_.Descriptor(), p, n, at) != static_cast<ssize_t>(n)) Die("pwrite");
    }
    void Commit() {
        Drain();
        if (!file_.Commit()) Die("commit");
    }

private:
    ae::AtomicFile file_;
    std::uint8_t* buf_;
    std::size_t len_ = 0;
};

enum class Treatment { kHits, kEvents, kMech };

// The hit decision of one treatment; Mark collects the interval starts of the first pass.
struct Decide {
    Treatment treatment = Treatment::kHits;
    std::uint64_t eventStart = 0;
    bool verdict = false;
    std::vector<std::uint64_t> starts;
    std::size_t j = 0;

    std::uint64_t Checked(std::uint64_t t) const {
        if (t < eventStart) {
            std::fprintf(stderr, "records not in time order\n");
            std::exit(1);
        }
        return t - eventStart;
    }
    void Mark(std::uint64_t t, std::uint8_t channel) {
        if (Checked(t) > 4) eventStart = t;  // the first pass's 1 µs windows
        if (channel == kMarkerChannel) starts.push_back(t > kBackTicks ? t - kBackTicks : 0);
    }
    bool Keep(std::uint64_t t, std::uint8_t channel) {
        switch (treatment) {
        case Treatment::kHits: return channel == kMarkerChannel;
        case Treatment::kEvents: {
            const std::uint64_t d = Checked(t);
            if (d <= kMptTicks) return verdict;
            if (d <= kLockTicks) return false;
            eventStart = t;
            return verdict = channel == kMarkerChannel;
        }
        case Treatment::kMech:
            for (std::size_t i = j; i < starts.size(); ++i) {
                if (starts[i] > t) return false;
                if (starts[i] + kLengthTicks >= t) return true;
                if (i + 1 < starts.size()) j = i + 1;
            }
            return false;
        }
        return false;
    }
};

// DiSP: 16-bit length, then the message; every message is kept, the data end after ID 15.
template <bool kFirstPass>
void PassDisp(Source& in, Destination* out, Decide& d) {
    in.Rewind(0);
    while (in.Have(2)) {
        const std::size_t len = ae::le16(in.At());
        if (len > kMaxMessage || !in.Have(2 + len)) break;
        const std::uint8_t* m = in.At() + 2;
        const std::uint8_t id = len ? m[0] : 0;
        if (id == 1) {
            std::uint64_t ticks;
            if (len >= 7) {
                ticks = ae::AETime::FromBytes(m + 1).Ticks();
            } else {  // a cut hit reads zeros past its end
                std::uint8_t t[6] = {};
                std::memcpy(t, m + 1, len - 1);
                ticks = ae::AETime::FromBytes(t).Ticks();
            }
            const std::uint8_t channel = len >= 8 ? m[7] : 0;
            if constexpr (kFirstPass) {
                d.Mark(ticks, channel);
            } else if (d.Keep(ticks, channel)) {
                out->Put(in.At(), 2 + len);
            }
        } else if constexpr (!kFirstPass) {
            out->Put(in.At(), 2 + len);
        }
        in.Skip(2 + len);
        if (id == 15) break;
    }
}

// Spartan 3000: a 512-byte header, then 32-byte records; code 0 ends the data.
struct SpartanTotals {
    std::uint32_t coded = 0;
    std::uint64_t first = 0, last = 0;
    void Note(const std::uint8_t* r) {
        const std::uint8_t c = r[0];
        if (c == 1 || c == 2 || c == 3 || c == 16 || c == 128 || c == 129 || c == 130) {
            const std::uint64_t t = ae::AETime::FromBytes(r + 1).Ticks();
            if (first == 0) first = last = t;
            if (t > last) last = t;
        }
        coded += c != 0;
    }
};

bool SpartanKnown(std::uint8_t c) {
    return c == 0 || c == 1 || c == 2 || c == 3 || c == 7 || c == 16 || c == 128 || c == 129 || c == 130;
}

template <bool kFirstPass>
void PassSpartan(Source& in, Destination* out, Decide& d, SpartanTotals& totals) {
    in.Rewind(512);
    while (in.Have(32)) {
        const std::uint8_t* r = in.At();
        const std::uint8_t code = r[0];
        bool keep;
        if (code == 1) {
            const std::uint64_t ticks = ae::AETime::FromBytes(r + 1).Ticks();
            if constexpr (kFirstPass) {
                d.Mark(ticks, r[7]);
                keep = false;
            } else {
                keep = d.Keep(ticks, r[7]);
            }
        } else {
            keep = !kFirstPass && SpartanKnown(code);
        }
        if (keep) {
            totals.Note(r);
            out->Put(r, 32);
        }
        in.Skip(32);
        if (code == 0) break;
    }
}

void WriteSpartanHeader(const char* source, Destination& out, const SpartanTotals& t) {
    std::uint8_t h[512] = {};
    const int fd = open(source, O_RDONLY);
    if (fd < 0 || pread(fd, h, sizeof h, 0) != static_cast<ssize_t>(sizeof h)) Die(source);
    close(fd);
    ae::putLE32(h + 0, t.coded);
    ae::putLE32(h + 4, static_cast<std::uint32_t>(t.first >> 16));
    ae::putLE32(h + 8, 1);
    ae::putLE32(h + 12, static_cast<std::uint32_t>(t.last >> 16));
    ae::putLE32(h + 16, t.coded);
    out.PutAt(0, h, sizeof h);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: bench_filter disp|spartan hits|events|mech SOURCE DEST\n");
        return 2;
    }
    const std::string format = argv[1], how = argv[2];
    Decide d;
    d.treatment = how == "hits" ? Treatment::kHits : how == "events" ? Treatment::kEvents : Treatment::kMech;
    Source in(argv[3]);
    Destination out(argv[4]);
    // Room for every marker hit the file can hold (a DiSP hit with a channel takes 10 bytes
    // at least); pages stay untouched until written.
    if (d.treatment == Treatment::kMech) {
        struct stat st {};
        if (stat(argv[3], &st) != 0) Die(argv[3]);
        d.starts.reserve(static_cast<std::size_t>(st.st_size) / (format == "disp" ? 10 : 32) + 1);
    }
    if (format == "disp") {
        if (d.treatment == Treatment::kMech) PassDisp<true>(in, nullptr, d);
        PassDisp<false>(in, &out, d);
    } else if (format == "spartan") {
        SpartanTotals totals;
        const std::uint8_t room[512] = {};
        out.Put(room, sizeof room);
        if (d.treatment == Treatment::kMech) PassSpartan<true>(in, nullptr, d, totals);
        PassSpartan<false>(in, &out, d, totals);
        out.Drain();
        WriteSpartanHeader(argv[3], out, totals);
    } else {
        return 2;
    }
    out.Commit();
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    std::printf("peak_kib=%ld\n", u.ru_maxrss);
    return 0;
}
