// qp_export FILE.QPS OUT.json: writes the problem as the library's converter
// gives it to doqp (equality rows first, every finite bound or range side a
// <= row, free variables), so that script-driven peers solve exactly the same
// problem. Matrices are in compressed rows.
#include "qp_driver_common.h"

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

void writeArray(FILE* f, const char* name, const std::vector<double>& v)
{
    std::fprintf(f, "\"%s\": [", name);
    for (size_t k = 0; k < v.size(); ++k) std::fprintf(f, k ? ", %.17g" : "%.17g", v[k]);
    std::fprintf(f, "]");
}

void writeArray(FILE* f, const char* name, const std::vector<int>& v)
{
    std::fprintf(f, "\"%s\": [", name);
    for (size_t k = 0; k < v.size(); ++k) std::fprintf(f, k ? ", %d" : "%d", v[k]);
    std::fprintf(f, "]");
}

void writeMatrix(FILE* f, const char* name, const qoio::CsrMatrix& a)
{
    std::fprintf(f, "\"%s\": {\"rows\": %d, \"cols\": %d, ", name, a.rows, a.cols);
    writeArray(f, "rowStart", a.rowStart);
    std::fprintf(f, ", ");
    writeArray(f, "colIndex", a.colIndex);
    std::fprintf(f, ", ");
    writeArray(f, "value", a.value);
    std::fprintf(f, "}");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: qp_export FILE.QPS OUT.json\n");
        return 2;
    }
    try {
        const qoio::QpForm form = qobench::loadProblem(argv[1]).form;
        FILE* f = std::fopen(argv[2], "w");
        if (!f) throw std::runtime_error(std::string("cannot write ") + argv[2]);
        std::fprintf(f, "{\"numEqualities\": %d, \"constant\": %.17g, \"objectiveSign\": %g,\n",
                     form.numEqualities, form.constant, form.objectiveSign);
        writeMatrix(f, "Q", form.Q);
        std::fprintf(f, ",\n");
        writeArray(f, "c", form.c);
        std::fprintf(f, ",\n");
        writeMatrix(f, "C", form.C);
        std::fprintf(f, ",\n");
        writeArray(f, "d", form.d);
        std::fprintf(f, "}\n");
        std::fclose(f);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "qp_export: %s\n", e.what());
        return 1;
    }
}
