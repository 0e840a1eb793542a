// How long the window thread stops handling events while a logo goes to a
// scale on loopback. A 10 ms heartbeat timer runs through the send; the
// longest gap between two beats ("gap_max_ms", the start and the end of the
// send count as beats) is the longest time every window stayed frozen, and
// "invio_ms" the time of one whole send.
//  - BM_LogoFinestra: "INVIA LOGO" (FrmTXLogo), a 200-row logo over the
//    window's own socket to the tests' scale.
//  - BM_LogoFtp: the logo of a transmit run (INVIA_LOGO_BILANCIA: "p", the
//    picture by FTP, "r") to the tests' scale and FTP server.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <algorithm>

#include "frmtxlogo.h"
#include "helper_archivio.h"
#include "helper_fakescale.h"
#include "helper_ftpserver.h"
#include "link.h"
#include "state.h"
#include "bench_main.h"

namespace {

// Counts the longest stretch without a beat from start() to ferma().
class Battito {
public:
    Battito()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { battito(); });
    }
    void avvia()
    {
        orologio_.start();
        ultimo_ = 0;
        timer_.start();
    }
    void ferma()
    {
        battito();
        timer_.stop();
    }
    qint64 gapMassimo() const { return massimo_; }
    qint64 trascorso() const { return orologio_.elapsed(); }

private:
    void battito()
    {
        const qint64 ora = orologio_.elapsed();
        massimo_ = std::max(massimo_, ora - ultimo_);
        ultimo_ = ora;
    }
    QTimer timer_;
    QElapsedTimer orologio_;
    qint64 ultimo_ = 0;
    qint64 massimo_ = 0;
};

QByteArray bmpLogo(int righe)
{
    QImage img(qz::FrmTXLogo::LarghezzaLogo, righe, QImage::Format_RGB32);
    img.fill(Qt::white);
    for (int y = 0; y < righe; y += 2)
        for (int x = y % 530; x < 530; x += 7)
            img.setPixel(x, y, qRgb(0, 0, 0));
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "BMP");
    return b;
}

void BM_LogoFinestra(benchmark::State& state)
{
    qztest::ArchivioProva db;
    qztest::FakeScale scala;
    if (!db.ok() || !scala.avvia()) {
        state.SkipWithError("no test database or the test scale cannot listen");
        return;
    }
    db.cartella.write(QStringLiteral("logo.bmp"), bmpLogo(200));
    qz::Connessione = {};
    qz::Connessione.IP = scala.host();
    qz::Connessione.Porta = QString::number(scala.porta());

    qint64 gap = 0, totale = 0, invii = 0;
    bool completo = true;
    for (auto _ : state) {
        qz::FrmTXLogo w;
        w.show();
        db.domande.answerFile(db.cartella.file(QStringLiteral("logo.bmp")));
        w.scegliImmagine();
        const qsizetype attesi = 201 + scala.messaggi().size();
        Battito b;
        b.avvia();
        w.invia();
        QEventLoop loop;
        QTimer controllo;
        QObject::connect(&controllo, &QTimer::timeout, &loop, [&] {
            if (!w.invioInCorso())
                loop.quit();
        });
        controllo.start(1);
        loop.exec();
        b.ferma();
        gap = std::max(gap, b.gapMassimo());
        totale += b.trascorso();
        ++invii;
        completo = completo && scala.messaggi().size() == attesi;
    }
    state.counters["gap_max_ms"] = static_cast<double>(gap);
    state.counters["invio_ms"] = static_cast<double>(totale) / static_cast<double>(std::max<qint64>(1, invii));
    state.counters["completo"] = completo ? 1 : 0;
}
BENCHMARK(BM_LogoFinestra)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LogoFtp(benchmark::State& state)
{
    qztest::ArchivioProva db;
    qztest::FtpServer srv;
    qztest::FakeScale scala;
    if (!db.ok() || !srv.avvia() || !scala.avvia()) {
        state.SkipWithError("no test database, FTP server or test scale");
        return;
    }
    srv.configuraLink();
    scala.punta();
    const QByteArray foto = bmpLogo(200);
    db.cartella.write(QStringLiteral("00001TXBIL.BMP"), foto);

    qint64 gap = 0, totale = 0, invii = 0;
    bool completo = true;
    for (auto _ : state) {
        qz::Connessione.NumErrore = 0;
        qz::APRE_CONNESSIONE();
        Battito b;
        b.avvia();
        const bool inviato = qz::INVIA_LOGO_BILANCIA(1);
        b.ferma();
        qz::CHIUDE_CONNESSIONE();
        gap = std::max(gap, b.gapMassimo());
        totale += b.trascorso();
        ++invii;
        completo = completo && inviato && srv.leggi(QStringLiteral("Logo0001.bmp")) == foto;
    }
    state.counters["gap_max_ms"] = static_cast<double>(gap);
    state.counters["invio_ms"] = static_cast<double>(totale) / static_cast<double>(std::max<qint64>(1, invii));
    state.counters["completo"] = completo ? 1 : 0;
}
BENCHMARK(BM_LogoFtp)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) { return eseguiBenchmarkConFinestre(argc, argv); }
