// The virtual scale under a client that connects, sends one message, reads
// its "OK" and closes, 15,000 times in a row, as QZ does with every job. The
// time of a whole round (connect, answer, close handled by the window) is
// taken per thousand: "primo_migliaio_ms" and "ultimo_migliaio_ms" are the
// mean round of the first and of the last thousand, "rapporto" the second
// over the first (flat: about 1), "peggiore_migliaio_ms" the slowest
// thousand.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <algorithm>

#include "fmain.h"
#include "paths.h"
#include "bench_main.h"

namespace {

const QHostAddress indirizzo(QStringLiteral("127.0.0.2"));

bool attendi(const std::function<bool()>& condizione)
{
    QDeadlineTimer limite(5000);
    while (!condizione()) {
        if (limite.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
    return true;
}

// One round; false when the window did not answer or release the connection.
bool giro(simbal::FMAIN& finestra, quint16 porta)
{
    QTcpSocket s;
    s.connectToHost(indirizzo, porta);
    if (!attendi([&] { return s.state() == QAbstractSocket::ConnectedState; }))
        return false;
    s.write("M\r\n");
    QByteArray risposta;
    if (!attendi([&] {
            risposta += s.readAll();
            return risposta.size() >= 4;
        }) || risposta != "OK\r\n")
        return false;
    s.disconnectFromHost();
    return attendi([&] { return finestra.connessioniAperte() == 0; });
}

void BM_ChiusureSimbal(benchmark::State& state)
{
    QTemporaryDir cartella;
    qz::setProgramFolder(cartella.path());
    const int connessioni = int(state.range(0));
    double primo = 0, ultimo = 0, peggiore = 0;
    bool completo = true;
    for (auto _ : state) {
        simbal::FMAIN finestra;
        finestra.show();
        quint16 porta = 0;
        {
            QTcpServer libera;
            libera.listen(indirizzo, 0);
            porta = libera.serverPort();
        }
        finestra.IP->setText(indirizzo.toString());
        finestra.PORTA->setText(QString::number(porta));
        finestra.CmdGO->click();
        if (!finestra.inAscolto()) {
            state.SkipWithError("the virtual scale cannot listen");
            return;
        }
        QElapsedTimer orologio;
        for (int i = 0; i < connessioni && completo; i += 1000) {
            orologio.start();
            const int giri = std::min(1000, connessioni - i);
            for (int k = 0; k < giri && completo; ++k)
                completo = giro(finestra, porta);
            const double medio = double(orologio.nsecsElapsed()) / 1e6 / giri;
            if (i == 0)
                primo = medio;
            ultimo = medio;
            peggiore = std::max(peggiore, medio);
        }
    }
    state.counters["primo_migliaio_ms"] = primo;
    state.counters["ultimo_migliaio_ms"] = ultimo;
    state.counters["peggiore_migliaio_ms"] = peggiore;
    state.counters["rapporto"] = primo > 0 ? ultimo / primo : 0;
    state.counters["completo"] = completo ? 1 : 0;
}
BENCHMARK(BM_ChiusureSimbal)->Arg(15000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) { return eseguiBenchmarkConFinestre(argc, argv); }
