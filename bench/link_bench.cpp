// Building the transmit queue for 2,000 PLUs, and a run of 1,000 messages to
// a scale that answers at once with the send loop's 50 ms between messages.
// The "rapporto" counter of the run is its time over 1,000 x 50 ms (goal:
// at most 1.05).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include "ask.h"
#include "database.h"
#include "link/helper_fakescale.h"
#include "link.h"
#include "paths.h"
#include "prepara.h"
#include "protocollo.h"
#include "state.h"

namespace {

// Stands in for the user so that the set-up runs unattended: a file request gets the fixed path,
// the other questions get 0.
class NomeArchivio : public qz::Domande {
public:
    explicit NomeArchivio(QString p) : path_(std::move(p)) {}
    int chiedi(const QString&, const QString&, int, int, const QStringList&) override { return 0; }
    int msgBox(const QString&, int, const QString&, int) override { return 0; }
    QString file(const qz::FileRequest&) override { return path_; }
    void tastierino(qz::KeypadRequest& r) override { r.SCELTA = 0; }
private:
    QString path_;
};

// CREADB returns nothing used here, so its success is read from ATTUALEDB, and that of APRE_DB
// from Archivio.DB; the rows can go in only after both.
bool preparaArchivio(const QString& cartella)
{
    // Static because setDomande receives its address, which must stay valid after this function
    // returns; a second call would keep the first path.
    static NomeArchivio domande(cartella + QStringLiteral("/BENCH.MDB"));
    qz::setDomande(&domande);
    qz::StatoProgramma.BANCO = 1;
    qz::CREADB();
    if (qz::StatoProgramma.ATTUALEDB.isEmpty())
        return false;
    qz::APRE_DB();
    if (!qz::Archivio.DB)
        return false;
    qz::db::Transaction t(*qz::Archivio.DB);
    // FormatoBCR is a 2 and the code padded to six digits: cod 7 gives "2000007", with price 2.59
    // and lot "L7".
    for (int cod = 1; cod <= 2000; ++cod)
        qz::Archivio.DB->execute(
            QStringLiteral("INSERT INTO PLU_001 (Cod, Descrizione1, Descrizione2, Prezzo, Tara, FormatoBCR, "
                           "Lotto, TestoGenerico, CampiModificati) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {cod, QStringLiteral("ARTICOLO %1").arg(cod), QStringLiteral("RIGA DUE"), cod * 0.37, 12,
             QStringLiteral("2%1").arg(cod, 6, 10, QLatin1Char('0')), QStringLiteral("L%1").arg(cod),
             QStringLiteral("TESTO"), QString(30, u'1')});
    t.commit();
    return true;
}

// The queue is emptied at the start of each pass, so the count is that of one pass, not a sum;
// emptying and counting are part of the measured time.
void BM_CodaDuemilaPlu(benchmark::State& state)
{
    const bool fermo = false;
    qint64 righe = 0;
    for (auto _ : state) {
        qz::SVUOTA_MESSAGGI();
        qz::PREPARA_PLU(qz::SEL_TUTTI, fermo);
        righe = qz::Archivio.DB->scalar(QStringLiteral("SELECT COUNT(*) FROM MESSTX")).toLongLong();
    }
    state.counters["righe"] = static_cast<double>(righe);
}
BENCHMARK(BM_CodaDuemilaPlu)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_InvioMilleMessaggi(benchmark::State& state)
{
    qztest::FakeScale scala;
    if (!scala.avvia()) {
        state.SkipWithError("fake scale");
        return;
    }
    scala.punta();
    constexpr int messaggi = 1000;
    double rapporto = 0;
    for (auto _ : state) {
        qz::APRE_CONNESSIONE();
        if (qz::Connessione.NumErrore != 0) {
            state.SkipWithError("no connection");
            return;
        }
        QElapsedTimer t;
        t.start();
        QEventLoop loop;
        QTimer tick;
        // The timer is armed again only after a send returns, so sending time adds to the 50 ms: 2
        // ms a message gives a ratio of about 1.04.
        tick.setSingleShot(true);
        // A coarse timer may be off by 5%, which alone could use up the whole margin of the 1.05
        // goal.
        tick.setTimerType(Qt::PreciseTimer);
        int n = 0;
        QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
            // Checked one tick after the last send, so there are 1,001 waits and the ratio cannot
            // fall much below 1.001.
            if (n == messaggi) {
                loop.quit();
                return;
            }
            qz::Connessione.Testo = QByteArray("\x05\x01") + qz::protocollo::chiave(n) + "W00150\r\n";
            // Cleared before sending, so that an earlier answer is not taken for this message's.
            qz::Connessione.Risposta.clear();
            qz::INVIA_MESSAGGIO();
            ++n;
            tick.start(50);
        });
        tick.start(50);
        loop.exec();
        rapporto = static_cast<double>(t.elapsed()) / (messaggi * 50.0);
        qz::CHIUDE_CONNESSIONE();
    }
    state.counters["rapporto"] = rapporto;
}
// Wall-clock time counts because the run is mostly waiting; one pass already takes about 50
// seconds.
BENCHMARK(BM_InvioMilleMessaggi)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir cartella;
    qz::setProgramFolder(cartella.path());
    if (!preparaArchivio(cartella.path()))
        return 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Closed before cartella is destroyed, since the database file lies in that temporary folder.
    qz::CHIUDE_DB();
    return 0;
}
