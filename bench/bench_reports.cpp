// A report of 2,000 lines and an export of 2,000 PLUs: each well under 1 s.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QLocale>
#include <QTemporaryDir>

#include "db.h"
#include "esportaplu.h"
#include "paths.h"
#include "report.h"
#include "schema.h"
#include "state.h"
#include "bench_main.h"

namespace {

// Table, rows and footer are set up before the loop, so the timing covers STAMPA_REPORT alone;
// they reach it through the globals Archivio and PiedeStampa, not as arguments.
void BM_Report2000Lines(benchmark::State& state)
{
    QTemporaryDir dir;
    qz::setProgramFolder(dir.path());
    auto d = qz::db::Database::create(dir.filePath("report.db"));
    d->createTable("STAMPE", {{"Id", qz::db::Type::AutoIncrement, 0, true},
                              {"Rigo", qz::db::Type::Text, 200},
                              {"Valore", qz::db::Type::Single}});
    {
        qz::db::Transaction t(*d);
        // Both %1 take the same number, padded to five digits: i = 7 gives "00007 ARTICOLO NUMERO
        // 00007".
        for (int i = 1; i <= 2000; ++i)
            d->execute("INSERT INTO STAMPE (Rigo, Valore) VALUES (?, 0)",
                       {QString("%1 ARTICOLO NUMERO %1            12,50      1,000").arg(i, 5, 10, QChar('0'))});
        t.commit();
    }
    qz::Archivio.DB = std::move(d);
    qz::PiedeStampa.Rigo = {"TOTALE", "", "", "", ""};
    for (auto _ : state)
        benchmark::DoNotOptimize(qz::STAMPA_REPORT("LISTA DEI PLU", "COD   DESCRIZIONE", 0));
    // The global outlives this function, so the database is released here, before dir goes out of
    // scope and deletes the folder holding its file.
    qz::Archivio.DB.reset();
}
BENCHMARK(BM_Report2000Lines)->Unit(benchmark::kMillisecond);

void BM_Export2000Plu(benchmark::State& state)
{
    QTemporaryDir dir;
    qz::setProgramFolder(dir.path());
    auto d = qz::db::Database::create(dir.filePath("Generico.MDB"));
    // The 1 given to tableName, the suffix of PLU_001 and the 1 given to scriviEsportaPlu must
    // agree.
    for (const auto& t : qz::schema::tables())
        d->createTable(qz::schema::tableName(t, 1), qz::schema::fullColumns(t));
    {
        qz::db::Transaction t(*d);
        // NumTasto cycles through 0 to 69: cod 69 gives 69, cod 70 gives 0.
        for (int cod = 1; cod <= 2000; ++cod)
            d->execute("INSERT INTO PLU_001 (Cod, Descrizione1, Descrizione2, Prezzo, Tara, FormatoBCR, "
                       "TestoGenerico, Lotto, NumTasto, Sconto) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                       {cod, QString("ARTICOLO %1").arg(cod), "SECONDA RIGA", cod * 1.25, 0.015, "1234567",
                        "TESTO", "LOTTO", cod % 70, 5.5});
        t.commit();
    }
    const QString out = dir.filePath("EXPPLU.CSV");
    for (auto _ : state)
        benchmark::DoNotOptimize(qz::scriviEsportaPlu(*d, 1, out));
}
BENCHMARK(BM_Export2000Plu)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Set before the benchmarks run, so code formatting with a default QLocale writes decimal
    // commas whatever the machine's own locale.
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    return eseguiBenchmark(argc, argv);
}
