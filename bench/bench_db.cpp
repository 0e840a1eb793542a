// The engine layer on a PLU-like table: 5,000 rows added or updated in one
// transaction (goal: well under 0.2 s) and 5,000 key seeks (well under 0.1 s).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "db.h"
#include "bench_main.h"

using namespace qz::db;

namespace {

// Times Cursor, Transaction and Database directly, with no program state around them. Each
// benchmark creates its own bench.mdb in a temporary folder, with a PLU_001 table laid out by
// pluColumns, and fillRow supplies the values between addNew or edit and update. The write
// benchmark times whole rounds, commit included. The two seek benchmarks fill the table before
// their loop and differ in whether that filling has been committed when the seeks run.
constexpr int RIGHE = 5000;

Column col(const char* name, Type t, int size = 0, bool pk = false)
{
    Column c;
    c.name = QString::fromLatin1(name);
    c.type = t;
    c.size = size;
    c.primaryKey = pk;
    return c;
}

// Cod is the only primary key column, and it is the value the benchmarks pass to seek. Only the
// text columns carry a size, so a longer test value in fillRow may need a wider column here:
// FormatoBCR is 12 wide and its test value has exactly 12 characters.
QList<Column> pluColumns()
{
    return {col("Cod", Type::Int, 0, true), col("Descrizione1", Type::Text, 50), col("Descrizione2", Type::Text, 50),
            col("Prezzo", Type::Single),  col("ModoVEN", Type::Int),         col("Tara", Type::Single),
            col("GGScad", Type::Int),     col("ModoScad", Type::Int),        col("CodMer", Type::Int),
            col("FormatoBCR", Type::Text, 12), col("IdTracciabilita", Type::Int), col("NumTasto", Type::Int),
            col("IdRicetta", Type::Int),  col("IDEtichetta", Type::Int),     col("FlgPrezzo", Type::Byte),
            col("TestoGenerico", Type::Text, 50), col("TipoBCR", Type::Int), col("Sconto", Type::Single),
            col("Reparto", Type::Int),    col("IdNutrizionali", Type::Int),  col("Lotto", Type::Text, 50),
            col("TipoLotto", Type::Int),  col("Glassatura", Type::Int),      col("GlassaturaTipo", Type::Int),
            col("NumeroANI", Type::Int),  col("FlgVariato", Type::Int),      col("CampiModificati", Type::Text, 30)};
}

// Needs a cursor already put in edit or addNew, and leaves the update to the caller. Columns not
// set here, such as IdRicetta and TipoLotto, are left alone. The round goes into Descrizione1 and
// Lotto so that a later round writes different values: cod 7 in round 2 gives "ARTICOLO 7 GIRO 2"
// and "L2".
void fillRow(Cursor& c, int cod, int round)
{
    c.set("Cod", cod);
    c.set("Descrizione1", QStringLiteral("ARTICOLO %1 GIRO %2").arg(cod).arg(round));
    c.set("Descrizione2", QStringLiteral("DESCRIZIONE AGGIUNTIVA"));
    c.set("Prezzo", 12.5 + cod);
    c.set("ModoVEN", 1);
    c.set("Tara", 0.0);
    c.set("GGScad", 7);
    c.set("ModoScad", 0);
    c.set("CodMer", cod % 20);
    c.set("FormatoBCR", QStringLiteral("2CCCCC0TTTTT"));
    c.set("NumTasto", cod % 100);
    c.set("FlgPrezzo", 1);
    c.set("TestoGenerico", QString());
    c.set("Sconto", 0.0);
    c.set("Reparto", 1);
    c.set("Lotto", QStringLiteral("L%1").arg(round));
    c.set("FlgVariato", 1);
    c.set("CampiModificati", QStringLiteral("111111111111111111111111111111"));
}

// The table starts empty, so round 1 takes the addNew branch for all the codes and rounds 2 to 5
// take the edit branch. The reported time is therefore an average of one round of inserts and four
// of updates, and changing the iteration count changes that mix.
void BM_AddOrUpdate5000(benchmark::State& state)
{
    QTemporaryDir dir;
    auto db = Database::create(dir.filePath("bench.mdb"));
    db->createTable("PLU_001", pluColumns());
    int round = 0;
    for (auto _ : state) {
        ++round;
        Transaction t(*db);
        Cursor c(*db, "PLU_001");
        for (int cod = 1; cod <= RIGHE; ++cod) {
            if (c.seek(cod)) {
                c.edit();
                fillRow(c, cod, round);
            } else {
                c.addNew();
                fillRow(c, cod, round);
            }
            c.update();
        }
        t.commit();
    }
    state.SetItemsProcessed(state.iterations() * RIGHE);
}
BENCHMARK(BM_AddOrUpdate5000)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Seek5000(benchmark::State& state)
{
    QTemporaryDir dir;
    auto db = Database::create(dir.filePath("bench.mdb"));
    db->createTable("PLU_001", pluColumns());
    {
        Transaction t(*db);
        Cursor c(*db, "PLU_001");
        for (int cod = 1; cod <= RIGHE; ++cod) {
            c.addNew();
            fillRow(c, cod, 0);
            c.update();
        }
        t.commit();
    }
    Cursor c(*db, "PLU_001");
    for (auto _ : state) {
        int found = 0;
        for (int cod = 1; cod <= RIGHE; ++cod)
            found += c.seek(cod) ? 1 : 0;
        // Codes 1 to 5,000 were all inserted, so a lower count means that seek failed on an
        // existing key.
        if (found != RIGHE)
            state.SkipWithError("seek missed a key");
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * RIGHE);
}
BENCHMARK(BM_Seek5000)->Unit(benchmark::kMillisecond);

// Same keys and rows as BM_Seek5000, but the transaction stays open throughout: the seeks read
// rows that were added and not yet committed.
void BM_Seek5000InTransaction(benchmark::State& state)
{
    QTemporaryDir dir;
    auto db = Database::create(dir.filePath("bench.mdb"));
    db->createTable("PLU_001", pluColumns());
    Transaction t(*db);
    Cursor c(*db, "PLU_001");
    for (int cod = 1; cod <= RIGHE; ++cod) {
        c.addNew();
        fillRow(c, cod, 0);
        c.update();
    }
    for (auto _ : state) {
        int found = 0;
        for (int cod = 1; cod <= RIGHE; ++cod)
            found += c.seek(cod) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_Seek5000InTransaction)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return eseguiBenchmark(argc, argv);
}
