// Writes the benchmark transfer file, its model and a small description of both:
//
//   kv_perf_generate OUT_DIR SIZE_MB
//
// gives OUT_DIR/bench.itf (about SIZE_MB megabytes, CR LF line ends, ISO-8859-1), OUT_DIR/Bench.ili
// (the model the header names, found beside the file), OUT_DIR/bench.params (the size and the
// counts, for the floor program and the benchmark script) and OUT_DIR/bench.areas (the exact
// area of every AREA and SURFACE polygon, by layer and TID, for the check of the map layers). The
// same SIZE_MB always gives the same bytes. The file is streamed: memory stays small whatever the
// size.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "bench_model.h"

namespace {

// An output buffer with the few number formats the file needs; snprintf would dominate the run.
class Output {
public:
    // Borrows the stream; main() closes it, and only after this object is gone.
    explicit Output(std::FILE* file) : file_(file) {}
    ~Output() { flush(); }

    // Flushes at most once before copying, so a single piece must not be longer than the 1 MiB
    // buffer.
    void text(std::string_view s) {
        if (used_ + s.size() > sizeof buffer_) flush();
        std::memcpy(buffer_ + used_, s.data(), s.size());
        used_ += s.size();
    }
    void ch(char c) {
        if (used_ == sizeof buffer_) flush();
        buffer_[used_++] = c;
    }
    // Collects the digits from the last to the first, then writes them backwards: 42 is stored as
    // '2', '4'. Negating in unsigned arithmetic also works for the smallest 64-bit value, whose
    // positive counterpart does not fit the signed type.
    void whole(std::int64_t value) {
        char digits[24];
        int n = 0;
        bool negative = value < 0;
        std::uint64_t u =
            negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
        // The test comes at the end so that 0 still produces one digit.
        do {
            digits[n++] = static_cast<char>('0' + u % 10);
            u /= 10;
        } while (u != 0);
        if (negative) ch('-');
        while (n > 0) ch(digits[--n]);
    }
    // `scaled` divided by 10^decimals, with exactly that many decimals.
    void fixed(std::int64_t scaled, int decimals) {
        if (decimals == 0) {
            whole(scaled);
            return;
        }
        std::int64_t unit = 1;
        for (int i = 0; i < decimals; ++i) unit *= 10;
        // The sign is written separately because the whole part can be 0: -5 with 3 decimals has
        // to give "-0.005", and whole(0) would lose the minus.
        if (scaled < 0) {
            ch('-');
            scaled = -scaled;
        }
        whole(scaled / unit);
        ch('.');
        std::int64_t frac = scaled % unit;
        // Walks down from the highest decimal place, which keeps leading zeros: a remainder of 45
        // with 3 decimals gives '0', '4', '5'.
        for (std::int64_t d = unit / 10; d > 0; d /= 10) ch(static_cast<char>('0' + frac / d % 10));
    }
    // Writes exactly eight digits, without separators: 20240315 stays 20240315.
    void date(std::int64_t yyyymmdd) {
        for (std::int64_t d = 10000000; d > 0; d /= 10)
            ch(static_cast<char>('0' + yyyymmdd / d % 10));
    }
    void eol() { text("\r\n"); }

    // A failure is remembered rather than reported here, so callers can write on and test failed()
    // once at the end. written_ grows even when fwrite falls short, so the total means something
    // only if failed() is false.
    void flush() {
        if (used_ > 0 && std::fwrite(buffer_, 1, used_, file_) != used_) failed_ = true;
        written_ += used_;
        used_ = 0;
    }
    bool failed() const { return failed_; }
    // Includes what is still in the buffer, so the result is the same before and after a flush.
    unsigned long long written() const { return written_ + used_; }

private:
    std::FILE* file_;
    char buffer_[1 << 20];
    size_t used_ = 0;
    unsigned long long written_ = 0;
    bool failed_ = false;
};

// Turns the object stream into the lines of the transfer file and counts as it goes; main() puts
// the counts into bench.params. The current block and table, set by beginBlock, decide how the
// following objects are written.
class ItfWriter : public perf::Sink {
public:
    ItfWriter(Output& out, const perf::Plan& plan) : out_(out), plan_(plan) {}

    void beginTopic(const char* topic) override {
        out_.text("TOPI ");
        out_.text(topic);
        out_.eol();
    }
    void endTopic() override {
        out_.text("ETOP");
        out_.eol();
    }
    // A main block carries the table's name; a block of lines adds the attribute, as in
    // Table_Attribute. The block must outlive the calls up to endBlock, which reads it again.
    void beginBlock(const perf::Block& block) override {
        block_ = &block;
        table_ = &perf::tables()[static_cast<size_t>(block.table)];
        out_.text("TABL ");
        out_.text(table_->name);
        if (block.kind != perf::BlockKind::Main) {
            out_.ch('_');
            out_.text(table_->attrs[static_cast<size_t>(block.attr)].name);
        }
        out_.eol();
    }
    void endBlock() override {
        // Exporters close some tables with the perimeter of their content.
        if (block_->kind == perf::BlockKind::Main && block_->table == 0) {
            out_.text("PERI 480000.000 60000.000 850000.000 320000.000");
            out_.eol();
        }
        out_.text("ETAB");
        out_.eol();
    }

    void object(std::int64_t index, const perf::Value* values) override {
        ++objects_;
        ++dataRows_;
        out_.text("OBJE ");
        out_.whole(block_->firstTid + index);
        // A few long lines are split into continuation lines before their last value.
        const bool continued = index % 97 == 13;
        // Becomes the position just after the last attribute that has a value on this line. With
        // Text, Real, Polyline it is 2, so a split falls before the Real value and not after the
        // end of the line.
        size_t last = table_->attrs.size();
        while (last > 0 && !hasTokens(table_->attrs[last - 1].type)) --last;
        for (size_t a = 0; a < table_->attrs.size(); ++a) {
            const perf::Attr& attr = table_->attrs[a];
            if (!hasTokens(attr.type)) continue;
            if (continued && a + 1 == last) {
                // The backslash announces the continuation. No blank is needed after CONT, since
                // token() starts each value with one.
                out_.text(" \\");
                out_.eol();
                out_.text("CONT");
                ++continuations_;
            }
            token(attr, values[a]);
        }
        out_.eol();
    }
    // A negative mainIndex means that the line belongs to no object, so only its own TID is
    // written; otherwise the TID of the main object follows.
    void lineObject(std::int64_t index, std::int64_t mainIndex) override {
        ++objects_;
        out_.text("OBJE ");
        out_.whole(block_->firstTid + index);
        if (mainIndex >= 0) {
            out_.ch(' ');
            out_.whole(plan_.tidOf(block_->table, mainIndex));
        }
        out_.eol();
    }
    void polyline(const perf::Point* points, size_t count) override {
        // Counts the points that are not arc points, as the floor program skips those too: four
        // points with one arc among them leave 3, hence 2 segments.
        size_t stored = 0;
        for (size_t i = 0; i < count; ++i) {
            const perf::Point& p = points[i];
            out_.text(i == 0 ? "STPT " : p.arc ? "ARCP " : "LIPT ");
            out_.fixed(p.x, 3);
            out_.ch(' ');
            out_.fixed(p.y, 3);
            out_.eol();
            if (i == 0 || !p.arc) ++stored;
        }
        out_.text("ELIN");
        out_.eol();
        segments_ += stored >= 2 ? stored - 1 : stored;
    }
    // A line without points still gets its ELIN, so the lines after an object keep the order of
    // its polyline attributes.
    void noLine() override {
        out_.text("ELIN");
        out_.eol();
    }
    // "<layer> <TID> <area>" per polygon or part of one, for the check of the layers' areas.
    void polygonArea(int table, std::int64_t index, double squareMetres) override {
        // The areas are optional: without a call to writeAreasTo nothing is written.
        if (!areas_) return;
        std::fprintf(areas_, "%s %lld %.6f\n",
                     perf::dataTableName(perf::tables()[static_cast<size_t>(table)]).c_str(),
                     static_cast<long long>(plan_.tidOf(table, index)), squareMetres);
    }
    void writeAreasTo(std::FILE* file) { areas_ = file; }

    unsigned long long objects() const { return objects_; }
    unsigned long long dataRows() const { return dataRows_; }
    unsigned long long segments() const { return segments_; }
    unsigned long long continuations() const { return continuations_; }

private:
    // Polylines and surfaces have no value on the object line, because their points are written as
    // lines of their own. An area does have one, its point.
    static bool hasTokens(perf::Type t) {
        return t != perf::Type::Polyline && t != perf::Type::Surface;
    }
    void undefined(int n) {
        for (int i = 0; i < n; ++i) out_.text(" @");
    }
    // Writes one value with a blank before each part. An undefined coordinate gives one @ per
    // ordinate, so the number of values on a line does not depend on which are undefined.
    void token(const perf::Attr& attr, const perf::Value& v) {
        using perf::Type;
        const int tokens = attr.type == Type::Coord3                              ? 3
                           : attr.type == Type::Coord2 || attr.type == Type::Area ? 2
                                                                                  : 1;
        if (v.null) {
            undefined(tokens);
            return;
        }
        out_.ch(' ');
        switch (attr.type) {
            case Type::Text:
                out_.text(v.textView());
                break;
            case Type::Enum:
            case Type::Small:
                out_.whole(v.v[0]);
                break;
            case Type::Real:
                out_.fixed(v.v[0], attr.decimals);
                break;
            case Type::Date:
                out_.date(v.v[0]);
                break;
            // The file names the target by its TID, whereas the floor program stores an object
            // number for the same reference.
            case Type::Ref:
                out_.whole(plan_.tidOf(attr.refTable, v.v[0]));
                break;
            case Type::Coord2:
            case Type::Area:
            case Type::Coord3:
                for (int i = 0; i < tokens; ++i) {
                    if (i > 0) out_.ch(' ');
                    out_.fixed(v.v[i], 3);
                }
                break;
            case Type::Polyline:
            case Type::Surface:
                break;
        }
    }

    Output& out_;
    const perf::Plan& plan_;
    const perf::Block* block_ = nullptr;
    const perf::Table* table_ = nullptr;
    std::FILE* areas_ = nullptr;
    unsigned long long objects_ = 0, dataRows_ = 0, segments_ = 0, continuations_ = 0;
};

// fclose stands first in the condition so that the file is closed even after a short write. Its
// result matters too, since buffered data may fail to reach the disk only then.
bool writeWhole(const std::filesystem::path& path, const std::string& content) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(content.data(), 1, content.size(), f) == content.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: kv_perf_generate OUT_DIR SIZE_MB\n");
        return 2;
    }
    char* end = nullptr;
    const double sizeMb = std::strtod(argv[2], &end);
    // Refuses text without a number and text with something after it, such as "50MB". Written as
    // !(sizeMb > 0), the test also catches NaN, which fails every comparison.
    if (end == argv[2] || *end != '\0' || !(sizeMb > 0) || sizeMb > 100000) {
        std::fprintf(stderr, "kv_perf_generate: SIZE_MB must be a positive number\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    // A directory that exists already is not an error and leaves ec clear.
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) {
        std::fprintf(stderr, "kv_perf_generate: cannot create %s: %s\n", argv[1],
                     ec.message().c_str());
        return 1;
    }
    if (!writeWhole(dir / "Bench.ili", perf::modelText())) {
        std::fprintf(stderr, "kv_perf_generate: cannot write %s\n", (dir / "Bench.ili").c_str());
        return 1;
    }

    const perf::Plan plan(sizeMb);
    const std::filesystem::path itf = dir / "bench.itf";
    std::FILE* file = std::fopen(itf.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "kv_perf_generate: cannot write %s: %s\n", itf.c_str(),
                     std::strerror(errno));
        return 1;
    }
    // On the heap because the object contains its 1 MiB buffer, which is a lot for a stack.
    auto out = std::make_unique<Output>(file);
    ItfWriter writer(*out, plan);
    const std::filesystem::path areasPath = dir / "bench.areas";
    std::FILE* areas = std::fopen(areasPath.c_str(), "wb");
    if (!areas) {
        std::fprintf(stderr, "kv_perf_generate: cannot write %s\n", areasPath.c_str());
        return 1;
    }
    // Must come before perf::produce, which triggers the polygonArea calls.
    writer.writeAreasTo(areas);
    out->text("SCNT");
    out->eol();
    // The umlaut is given as its ISO-8859-1 byte; typed directly in a UTF-8 source it would become
    // two bytes. The escape ends at the r, which is not a hexadecimal digit.
    out->text("Generierte Transferdatei f\xFCr Leistungsmessungen");
    out->eol();
    out->text("Gr\xF6sse ");
    out->text(argv[2]);
    out->text(" MB, ");
    out->whole(plan.objects());
    out->text(" Objekte");
    out->eol();
    out->text("////");
    out->eol();
    out->text("MTID Bench");
    out->eol();
    out->text("MODL Bench");
    out->eol();
    perf::produce(plan, writer);
    out->text("EMOD");
    out->eol();
    out->text("ENDE");
    out->eol();
    // Flushed explicitly so that failed() below covers the last buffer as well.
    out->flush();
    const unsigned long long bytes = out->written();
    const bool failed = out->failed() || std::fclose(areas) != 0;
    // The destructor flushes into the stream, so the object has to go before the file is closed.
    out.reset();
    // fclose is called first, so the file is closed even if an earlier write failed.
    if (std::fclose(file) != 0 || failed) {
        std::fprintf(stderr, "kv_perf_generate: writing %s failed\n", itf.c_str());
        return 1;
    }

    // Written only once the transfer file has been closed without error. The floor program
    // searches for the prefix "size_mb=" at the start of a line, so that key must stay as it is.
    std::string params;
    params += "size_mb=" + std::string(argv[2]) + "\n";
    params += "bytes=" + std::to_string(bytes) + "\n";
    params += "objects=" + std::to_string(writer.objects()) + "\n";
    params += "data_rows=" + std::to_string(writer.dataRows()) + "\n";
    params += "segment_rows=" + std::to_string(writer.segments()) + "\n";
    params += "continuations=" + std::to_string(writer.continuations()) + "\n";
    if (!writeWhole(dir / "bench.params", params)) {
        std::fprintf(stderr, "kv_perf_generate: cannot write %s\n", (dir / "bench.params").c_str());
        return 1;
    }
    std::printf("%s%s", params.c_str(), ("itf=" + itf.string() + "\n").c_str());
    return 0;
}
