// The pause on the window thread: it lasts its length, windows repaint,
// timers and sockets run, while the user's keys and clicks and the deletions
// asked for before it wait until it is over.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "attesa.h"

namespace {

// Counts its paints and the user input it gets, during the pause or after.
class Sonda : public QWidget {
public:
    Sonda()
    {
        resize(200, 100);
        setFocusPolicy(Qt::StrongFocus);
    }
    bool inPausa = false;
    int pitture = 0;
    int inputInPausa = 0;
    int inputDopo = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++pitture; }
    void mousePressEvent(QMouseEvent*) override { input(); }
    void keyPressEvent(QKeyEvent*) override { input(); }

private:
    void input() { ++(inPausa ? inputInPausa : inputDopo); }
};

// Runs f from inside a running event loop, as a window's handler runs.
void dentroCiclo(const std::function<void()>& f)
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        f();
        loop.quit();
    });
    loop.exec();
}

} // namespace

TEST(Attesa, LastsAtLeastItsLength)
{
    for (const int ms : {1, 40, 300}) {
        QElapsedTimer t;
        t.start();
        qz::attendi(ms);
        EXPECT_GE(t.elapsed(), ms) << ms;
    }
    // Nothing to wait: no event is handled either.
    bool eseguito = false;
    QTimer::singleShot(0, qApp, [&] { eseguito = true; });
    qz::attendi(0);
    qz::attendi(-5);
    EXPECT_FALSE(eseguito);
    QCoreApplication::processEvents();
    EXPECT_TRUE(eseguito);
}

TEST(Attesa, TimersRepaintsAndSocketsRunDuringThePause)
{
    Sonda w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QByteArray ricevuto;
    QTcpSocket* accolto = nullptr;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        accolto = server.nextPendingConnection();
        QObject::connect(accolto, &QTcpSocket::readyRead, [&] {
            ricevuto += accolto->readAll();
            accolto->write("OK\r\n");
        });
    });
    QTcpSocket client;
    QByteArray risposta;
    QObject::connect(&client, &QTcpSocket::readyRead, [&] { risposta += client.readAll(); });
    QObject::connect(&client, &QTcpSocket::connected, [&] { client.write("p"); });

    int battiti = 0;
    QTimer battito;
    QObject::connect(&battito, &QTimer::timeout, [&] { ++battiti; });
    QTimer::singleShot(50, [&] { client.connectToHost(QHostAddress::LocalHost, server.serverPort()); });

    dentroCiclo([&] {
        const int pittureAllInizio = w.pitture;
        QTimer::singleShot(100, &w, [&] { w.update(); });
        battito.start(20);
        qz::attendi(300);
        battito.stop();
        EXPECT_GT(w.pitture, pittureAllInizio);
        EXPECT_GE(battiti, 5);
        EXPECT_EQ(ricevuto, "p");
        EXPECT_EQ(risposta, "OK\r\n");
    });
}

TEST(Attesa, DeletionsAskedBeforeThePauseWaitForItsEnd)
{
    dentroCiclo([] {
        QPointer<QObject> o = new QObject;
        o->deleteLater();
        qz::attendi(50);
        EXPECT_FALSE(o.isNull());
    });
    // Back in the loop that asked for it: deleted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Keys and clicks can only be queued by a real window system: on X the case
// runs in a program of its own on an X server of its own, and xdotool types
// and clicks through the server's test extension.
TEST(Attesa, UserInputWaitsForTheEndOfThePause)
{
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (xdotool.isEmpty())
        GTEST_SKIP() << "xdotool not installed";
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        const QString sorgenti = qEnvironmentVariable("QZ_SOURCE_DIR");
        if (sorgenti.isEmpty())
            GTEST_SKIP() << "QZ_SOURCE_DIR not set: no X server of its own";
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(sorgenti + QStringLiteral("/tools/xvfb-run-test.sh"),
                {QCoreApplication::applicationFilePath(),
                 QStringLiteral("--gtest_filter=Attesa.UserInputWaitsForTheEndOfThePause")});
        ASSERT_TRUE(p.waitForFinished(120000));
        const QByteArray uscita = p.readAll();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << uscita.toStdString();
        EXPECT_TRUE(uscita.contains("[  PASSED  ] 1 test")) << uscita.toStdString();
        return;
    }

    struct Caso {
        const char* nome;
        std::function<void()> pausa;
        bool inputInPausa;
    };
    const Caso casi[] = {
        {"attendi", [] { qz::attendi(300); }, false},
        // The same input through a loop that takes everything: it does arrive
        // during the pause, so the case above shows the exclusion.
        {"ciclo libero", [] { QTest::qWait(300); }, true},
    };
    for (const Caso& c : casi) {
        Sonda w;
        w.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w)) << c.nome;
        QTest::qWait(50);
        // A click and a key, already sent by the X server but not yet read.
        QProcess x;
        x.start(xdotool, {QStringLiteral("mousemove"), QStringLiteral("--window"), QString::number(w.winId()),
                          QStringLiteral("20"), QStringLiteral("20"), QStringLiteral("click"), QStringLiteral("1"),
                          QStringLiteral("key"), QStringLiteral("a")});
        ASSERT_TRUE(x.waitForFinished(10000)) << c.nome;
        ASSERT_EQ(x.exitCode(), 0) << c.nome;
        dentroCiclo([&] {
            w.inPausa = true;
            c.pausa();
            w.inPausa = false;
        });
        EXPECT_EQ(w.inputInPausa > 0, c.inputInPausa) << c.nome;
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.inputInPausa + w.inputDopo >= 2; }, 2000)) << c.nome;
        if (!c.inputInPausa) {
            EXPECT_GE(w.inputDopo, 2) << c.nome;
        }
    }
}
