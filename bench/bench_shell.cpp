// Start-up speed with a database of 2,000 PLUs: from the start of the
// set-up (or of the process) to the login window shown.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "ask.h"
#include "database.h"
#include "db.h"
#include "f_login.h"
#include "paths.h"
#include "startup.h"
#include "state.h"
#include "bench_main.h"

namespace {

// Answers the database creation's save dialog with one path, nothing else.
class Risposte : public qz::Domande {
public:
    QString percorso;
    int chiedi(const QString&, const QString&, int, int, const QStringList&) override { return 0; }
    int msgBox(const QString&, int, const QString&, int) override { return 0; }
    QString file(const qz::FileRequest&) override { return percorso; }
    void tastierino(qz::KeypadRequest& r) override { r.SCELTA = 0; }
};

// A program folder holding settings and a database with 2,000 PLUs.
struct Cartella {
    QTemporaryDir dir;
    Risposte risposte;

    Cartella()
    {
        qz::setProgramFolder(dir.path());
        qz::setDomande(&risposte);
        qz::setFineProgramma([] {});
        QFile ini(dir.filePath("ORBCFG.INI"));
        ini.open(QIODevice::WriteOnly);
        ini.write("PASSWORD_OP99=TECNICO1\r\nPASSWORD_OP1=ADMIN1\r\n");
        ini.close();
        risposte.percorso = dir.filePath("ARCHIVIO.MDB");
        qz::AVVIO_PROGRAMMA();
        qz::db::Transaction t(*qz::Archivio.DB);
        for (int cod = 1; cod <= 2000; ++cod)
            qz::Archivio.DB->execute("INSERT INTO PLU_001 (Cod, Descrizione1, Prezzo) VALUES (?, ?, ?)",
                                     {cod, QStringLiteral("ARTICOLO %1").arg(cod), 1.5 + cod});
        t.commit();
        qz::CHIUDE_DB();
        risposte.percorso.clear();
    }
    ~Cartella()
    {
        qz::CHIUDE_DB();
        qz::setDomande(nullptr);
        qz::setFineProgramma({});
    }
};

void BM_AvvioFinoAlLogin(benchmark::State& state)
{
    Cartella c;
    for (auto _ : state) {
        qz::F_LOGIN* w = qz::F_LOGIN::apri();
        if (!w || !QTest::qWaitForWindowExposed(w)) {
            state.SkipWithError("login window not shown");
            break;
        }
        state.PauseTiming();
        w->setAttribute(Qt::WA_DeleteOnClose, false);
        delete w;
        qz::CHIUDE_DB();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AvvioFinoAlLogin)->Unit(benchmark::kMillisecond)->Iterations(20);

// The whole program: qz copied into the program folder (its own folder is
// the program folder), started until it reports its login window shown.
void BM_ProcessoFinoAlLogin(benchmark::State& state)
{
    Cartella c;
    const QString qz = c.dir.filePath("qz");
    QFile::copy(QStringLiteral(QZ_BIN_DIR_BUILD "/qz"), qz);
    QFile::setPermissions(qz, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QZ_ESCI_AL_LOGIN", "1");
    for (auto _ : state) {
        QProcess p;
        p.setProcessEnvironment(env);
        QElapsedTimer t;
        t.start();
        p.start(qz, {});
        if (!p.waitForReadyRead(30000) || !p.readAllStandardOutput().contains("LOGIN")) {
            state.SkipWithError("qz did not report its login window");
            break;
        }
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        p.waitForFinished(30000);
    }
}
BENCHMARK(BM_ProcessoFinoAlLogin)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace

int main(int argc, char** argv) { return eseguiBenchmarkConFinestre(argc, argv); }
