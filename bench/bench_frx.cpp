// Reception without the network: for each of 2,000 PLUs the queues are
// emptied, its 22 requests queued, the scale's answers stored beside them
// and parsed into PLU_ (44,000 answers in all). Goal: well under 2 s.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QVariant>

#include "database.h"
#include "db.h"
#include "helper_archivio.h"
#include "prepara.h"
#include "ricezione.h"
#include "state.h"
#include "bench_main.h"

namespace {

// What a scale answers for field `i` (request order) of PLU `cod`, CR LF included.
QByteArray risposta(int i, int cod)
{
    static const char* campi[22] = {"01250", "1", "PROSCIUTTO CRUDO DI PARMA", "010", "2", "05", "2000017", "003",
                                    "12", "000004", "001", "1", "STAGIONATO 24 MESI", "TESTO LIBERO", "2", "010",
                                    "3", "000007", "1", "LOTTO 123", "15", "1"};
    QByteArray r = campi[i];
    if (i == 0)
        r = QByteArray::number(cod * 10).rightJustified(5, '0');
    return r + "\r\n";
}

void BM_RiceviDuemilaPlu(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto a = std::make_unique<qztest::ArchivioProva>();
        if (!a->ok()) {
            state.SkipWithError("database not opened");
            return;
        }
        state.ResumeTiming();
        // Committed in groups, as a run does (one group per second there).
        std::unique_ptr<qz::CodaInTransazione> gruppo;
        for (int cod = 1; cod <= 2000; ++cod) {
            if (cod % 100 == 1) {
                gruppo.reset();
                gruppo = std::make_unique<qz::CodaInTransazione>();
            }
            qz::SVUOTA_MESSAGGI();
            qz::ACCODA_RICHIESTE_PLU(cod);
            QList<qint64> idmess;
            for (const QVariantList& r :
                 qz::Archivio.DB->select(QStringLiteral("SELECT Idmess FROM MESSRX ORDER BY Idmess")))
                idmess << r.value(0).toLongLong();
            QList<QByteArray> risposte;
            for (int i = 0; i < idmess.size(); ++i)
                risposte << risposta(i, cod);
            qz::ELABORA_ELEMENTO(idmess, risposte);
        }
        gruppo.reset();
        state.PauseTiming();
        const qint64 n = qz::Archivio.DB->scalar(QStringLiteral("SELECT COUNT(*) FROM PLU_001")).toLongLong();
        if (n != 2000)
            state.SkipWithError("PLUs not stored");
        a.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RiceviDuemilaPlu)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The reception loop itself on the offline address, where every request
// is answered "OK" at once: the whole path of a PLU run but the socket.
void BM_CicloOffline(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto a = std::make_unique<qztest::ArchivioProva>();
        qz::Connessione = qz::ConnessioneT{};
        qz::Connessione.IP = QStringLiteral("127.0.0.1");
        state.ResumeTiming();
        bool stop = false;
        int ricevuti = 0;
        qz::CICLO_RICEZIONE(qz::TIPO_PLU, stop, ricevuti);
        state.PauseTiming();
        if (ricevuti != 2000)
            state.SkipWithError("items not received");
        a.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CicloOffline)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return eseguiBenchmark(argc, argv);
}
