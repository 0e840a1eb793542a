// Creating and opening a database; clearing the changed flag of 2,000 PLUs.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "ask.h"
#include "database.h"
#include "db.h"
#include "paths.h"
#include "state.h"
#include "bench_main.h"

namespace {

// Answers every save dialog with the next file name of a temporary folder.
class NameGiver : public qz::Domande {
public:
    explicit NameGiver(QString folder) : folder_(std::move(folder)) {}
    int chiedi(const QString&, const QString&, int, int, const QStringList&) override { return 0; }
    int msgBox(const QString&, int, const QString&, int) override { return 0; }
    // The counter goes up before it is used, so the first request gets DB1.MDB, the second
    // DB2.MDB, and one NameGiver never repeats a name.
    QString file(const qz::FileRequest&) override { return folder_ + QStringLiteral("/DB%1.MDB").arg(++n_); }
    void tastierino(qz::KeypadRequest& r) override { r.SCELTA = 0; }
private:
    QString folder_;
    int n_ = 0;
};

struct Folder {
    QTemporaryDir dir;
    // Must stay below dir: members are built in declaration order, and this one reads dir.path().
    NameGiver names{dir.path()};
    Folder()
    {
        qz::setProgramFolder(dir.path());
        QFile f(dir.filePath("ORBCFG.INI"));
        if (f.open(QIODevice::WriteOnly))
            f.write("PASSWORD_OP99=TEC99\r\nPASSWORD_OP1=ADM1\r\n");
        qz::setDomande(&names);
        qz::StatoProgramma.BANCO = 1;
    }
    ~Folder()
    {
        // The body runs before the members are destroyed, so the database closes while its folder
        // still exists. The dialog pointer is then dropped before names dies.
        qz::CHIUDE_DB();
        qz::setDomande(nullptr);
    }
};

void BM_CreateAndOpen(benchmark::State& state)
{
    Folder f;
    for (auto _ : state) {
        qz::CREADB();
        qz::APRE_DB();
        if (!qz::Archivio.IMPORTAPLU)
            state.SkipWithError("opening failed");
        state.PauseTiming();
        // Closing is kept off the clock; each round times only CREADB and APRE_DB.
        qz::CHIUDE_DB();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CreateAndOpen)->Unit(benchmark::kMillisecond);

void BM_ClearChangedFlags2000(benchmark::State& state)
{
    Folder f;
    qz::CREADB();
    qz::APRE_DB();
    for (auto _ : state) {
        // AZZERA_FLGVARIATO is the only step timed. The refill gives each round the same 2,000
        // rows with FlgVariato at 1, and the inner block ends the transaction before the clock
        // restarts.
        state.PauseTiming();
        {
            qz::db::Database& d = *qz::Archivio.DB;
            qz::db::Transaction tx(d);
            d.execute(QStringLiteral("DELETE FROM PLU_001"));
            for (int i = 1; i <= 2000; ++i)
                d.execute(QStringLiteral("INSERT INTO PLU_001 (Cod, Descrizione1, FlgVariato) VALUES (?, ?, 1)"),
                          {i, QStringLiteral("ARTICOLO %1").arg(i)});
            tx.commit();
        }
        state.ResumeTiming();
        qz::AZZERA_FLGVARIATO();
    }
}
BENCHMARK(BM_ClearChangedFlags2000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return eseguiBenchmark(argc, argv);
}
