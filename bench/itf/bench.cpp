// Measures how fast a transfer file is read and how much memory that takes: the scanner alone,
// the structure reader with a target that overrides nothing, and (when a model is given) the
// reader driving the model-driven mapping with a target that only supplies the model.
//
//   kv_itf_bench FILE.itf [MODEL.ili]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <new>
#include <string>

#include "basics/bxex.h"
#include "interlis/iliDatDef.h"
#include "interlis/parse.h"
#include "interlis/yyerr.h"
#include "itf/BasicTransfer.h"
#include "itf/Scanner.h"
#include "itf/TransferInterface.h"

// Every allocation of the process is counted, so that a read that allocates per line shows.
static unsigned long long allocations = 0;

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

long peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double fileMegabytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary | std::ios::ate);
    return static_cast<double>(in.tellg()) / 1e6;
}

void measure(const char* what, const std::string& file,
             const std::function<void(std::istream&)>& read) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + file);
    const int errorsBefore = yyerr::instance().count();
    const unsigned long long allocationsBefore = allocations;
    const auto start = std::chrono::steady_clock::now();
    read(in);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double mb = fileMegabytes(file);
    std::printf(
        "%-34s %8.1f MB in %6.2f s = %7.1f MB/s   peak RSS %6ld KiB   %llu allocations   %d "
        "errors\n",
        what, mb, seconds, mb / seconds, peakKiB(), allocations - allocationsBefore,
        yyerr::instance().count() - errorsBefore);
}

// Supplies the model and nothing else, so the figure is the mapping's own cost.
class ModelOnly : public TransferInterface {
public:
    explicit ModelOnly(const std::string& iliFile) {
        DatenDefinitionFactory factory;
        model_ = readili(iliFile, &factory);
    }
    TransferDef* doModellName(const std::string&) override { return model_.get(); }

private:
    std::unique_ptr<TransferDef> model_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: kv_itf_bench FILE.itf [MODEL.ili]\n";
        return 2;
    }
    const std::string file = argv[1];
    try {
        std::printf("%-34s peak RSS %6ld KiB\n", "before reading", peakKiB());

        long lines = 0;
        measure("scanner alone", file, [&](std::istream& in) {
            Scanner scanner;
            for (scanner.open(in); scanner.hasLine(); scanner.next()) ++lines;
        });
        std::printf("%-34s %ld logical lines\n", "", lines);

        measure("structure reader, empty target", file, [](std::istream& in) {
            BasicTransferInterface nothing;
            BasicTransfer reader(&nothing);
            reader.start(in);
        });

        if (argc > 2) {
            ModelOnly target(argv[2]);
            measure("reader + mapping, model only", file, [&](std::istream& in) {
                BasicTransfer reader(&target.getTransfer());
                reader.start(in);
            });
        }
    } catch (const EXroot& e) {
        std::cerr << "failed: " << e.getMessage() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cerr << "failed: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
