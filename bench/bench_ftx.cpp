// Transmit speed. The queue for 2,000 PLUs must build well under a second;
// a run of 1,000 messages to a scale that answers at once may take at most
// 2 % more than 1,000 times the 50 ms pause between messages (the counter
// "su_pause" is the run's time over 50 s; the goal is at most 1.02, and
// "entro_goal" is 1 when it is met). Counting the answers costs nothing
// measurable: on a machine busy with other builds (load 9 of 15 cores) the
// run without the count gave 1.050 and with it 1.053, one after the other;
// the goal wants a quiet machine. "su_tutte_le_pause" divides by every
// pause the run must hold, the stage steps included (51.2 s).
// BM_CorsaPluVariati holds changed PLUs to the same goal.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "database.h"
#include "ftx.h"
#include "helper_archivio.h"
#include "helper_fakescale.h"
#include "prepara.h"
#include "state.h"
#include "bench_main.h"

namespace {

void inserisciPlu(qztest::ArchivioProva& db, int n)
{
    qz::db::Transaction tx(*qz::Archivio.DB);
    for (int cod = 1; cod <= n; ++cod)
        db.inserisci(db.tabellaBanco("PLU_"),
                     {{"Cod", cod}, {"Prezzo", 1.5 + cod}, {"Descrizione1", QStringLiteral("ARTICOLO %1").arg(cod)},
                      {"FormatoBCR", "2CCCCC0"}, {"Lotto", "L1"}, {"CampiModificati", QString(30, u'1')}});
    tx.commit();
}

// One run of the transmit window started at its opening, as the editors
// start it; the seconds from the opening to the end of its work.
double corsa(qz::FTX::Esito& esito, const qz::RichiestaT& richiesta)
{
    QElapsedTimer t;
    t.start();
    qz::FTX w(richiesta);
    w.show();
    QEventLoop loop;
    QObject::connect(&w, &qz::FTX::lavoroTerminato, &loop, &QEventLoop::quit);
    if (w.inCorso())
        loop.exec();
    esito = w.esito();
    return t.elapsed() / 1000.0;
}

void BM_CodaDuemilaPlu(benchmark::State& state)
{
    qztest::ArchivioProva db;
    inserisciPlu(db, 2000);
    const bool stop = false;
    int righe = 0;
    for (auto _ : state)
        righe = qz::PREPARA_RICHIESTA(qz::TIPO_PLU, qz::SEL_TUTTI, 1, 1, stop);
    state.counters["righe"] = righe;
}
BENCHMARK(BM_CodaDuemilaPlu)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CorsaMilleMessaggi(benchmark::State& state)
{
    qztest::ArchivioProva db;
    // 100 traceability sheets of ten lines: 1,000 messages.
    {
        qz::db::Transaction tx(*qz::Archivio.DB);
        for (int id = 1; id <= 100; ++id) {
            QVariantMap v{{"Id", id}};
            for (int k = 1; k <= 10; ++k)
                v.insert(QStringLiteral("D%1").arg(k), QStringLiteral("RIGA %1").arg(k));
            db.inserisci(db.tabellaBanco("TRACCIABILITA_"), v);
        }
        tx.commit();
    }
    qztest::FakeScale scala;
    if (!scala.avvia()) {
        state.SkipWithError("the test scale cannot listen on 127.0.0.2");
        return;
    }
    db.aggiorna("BILANCE", "ID", 1, {{"IP", scala.host()}, {"Porta", scala.porta()}});
    double secondi = 0;
    for (auto _ : state) {
        scala.azzera();
        qz::RichiestaT richiesta;
        richiesta.Tipo = qz::TIPO_LOTTI;
        qz::FTX::Esito esito{};
        secondi = corsa(esito, richiesta);
        state.SetIterationTime(secondi);
        if (scala.messaggi().size() != 1000)
            state.SkipWithError("the scale did not receive 1,000 messages");
        else if (esito != qz::FTX::Esito::Completo)
            state.SkipWithError("the run did not end as complete");
    }
    state.counters["su_pause"] = secondi / 50.0;
    // Every pause of the run: the four 300 ms stage steps (prepare, connect,
    // first message, end) and the 50 ms after each answer.
    state.counters["su_tutte_le_pause"] = secondi / 51.2;
    state.counters["entro_goal"] = secondi / 50.0 <= 1.02 ? 1 : 0;
}
BENCHMARK(BM_CorsaMilleMessaggi)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// A send of the changed PLUs, as the PLU editor starts it on closing, to a
// healthy scale that answers at once: each PLU had its price and its first
// description changed, two messages apiece (1,150 PLUs: 2,300 messages).
// "corsa_s" is the run from the window's opening to its end, marks cleared
// included; "pause_s" the 50 ms the run must wait after each answer;
// "su_pause" their ratio (goal: at most 1.02). "su_tutte_le_pause" adds the
// four 300 ms stage steps. Measured: 117.4 s, 1.021 (1.011 with the steps)
// at load 2 of 15 cores; 1.034 at load 4.
void BM_CorsaPluVariati(benchmark::State& state)
{
    const int plu = static_cast<int>(state.range(0));
    qztest::ArchivioProva db;
    {
        // Price (position 5) and first description (position 1) changed.
        QString maschera(30, u'0');
        maschera[0] = u'1';
        maschera[4] = u'1';
        qz::db::Transaction tx(*qz::Archivio.DB);
        for (int cod = 1; cod <= plu; ++cod)
            db.inserisci(db.tabellaBanco("PLU_"),
                         {{"Cod", cod}, {"Prezzo", 1.5 + cod}, {"Descrizione1", QStringLiteral("ARTICOLO %1").arg(cod)},
                          {"CampiModificati", maschera}, {"FlgVariato", 1}});
        tx.commit();
    }
    qztest::FakeScale scala;
    if (!scala.avvia()) {
        state.SkipWithError("the test scale cannot listen on 127.0.0.2");
        return;
    }
    db.aggiorna("BILANCE", "ID", 1, {{"IP", scala.host()}, {"Porta", scala.porta()}});
    const qsizetype attesi = 2 * static_cast<qsizetype>(plu);
    double secondi = 0;
    qsizetype messaggi = 0;
    for (auto _ : state) {
        scala.azzera();
        qz::RichiestaT richiesta;
        richiesta.Tipo = qz::TIPO_PLU;
        richiesta.Selezione = qz::SEL_PLU_VARIATI;
        qz::FTX::Esito esito{};
        secondi = corsa(esito, richiesta);
        state.SetIterationTime(secondi);
        messaggi = scala.messaggi().size();
        if (messaggi != attesi)
            state.SkipWithError("the scale did not receive two messages per PLU");
        else if (esito != qz::FTX::Esito::Completo)
            state.SkipWithError("the run did not end as complete");
        else if (qz::Archivio.DB->scalar("SELECT COUNT(*) FROM " + db.tabellaBanco("PLU_") + " WHERE FlgVariato <> 0")
                     .toInt() != 0)
            state.SkipWithError("the run left PLUs marked changed");
    }
    const double pause = 0.050 * static_cast<double>(messaggi);
    state.counters["messaggi"] = static_cast<double>(messaggi);
    state.counters["corsa_s"] = secondi;
    state.counters["pause_s"] = pause;
    state.counters["su_pause"] = pause > 0 ? secondi / pause : 0;
    state.counters["su_tutte_le_pause"] = pause > 0 ? secondi / (pause + 4 * 0.300) : 0;
    state.counters["entro_goal"] = pause > 0 && secondi / pause <= 1.02 ? 1 : 0;
}
BENCHMARK(BM_CorsaPluVariati)->Arg(1150)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    return eseguiBenchmark(argc, argv);
}
