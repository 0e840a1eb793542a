/*
 * Plays the scale's side of a TCP link on a thread of its own. There a Motore accepts connections,
 * gathers each one's bytes in a separate buffer, cuts them into messages with dividiMessaggi() and
 * carries out the action picked for each message number. FakeScale is the handle for the test's
 * thread; the two share Stato, under its mutex. avvia() must succeed before porta() and punta()
 * give a usable address.
 */
#include "helper_fakescale.h"

#include <QHostAddress>
#include <QMutex>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>
#include <map>

#include "state.h"

namespace qztest {

// A command byte counts only where a message starts, so a p further on in a line stays part of
// that line. The stream p A B CR LF C gives the messages p and AB CR LF, with C left in resto for
// the caller to put in front of the next bytes.
QList<QByteArray> dividiMessaggi(const QByteArray& flusso, QByteArray* resto)
{
    QList<QByteArray> out;
    qsizetype i = 0;
    while (i < flusso.size()) {
        const char c = flusso[i];
        if (c == 'p' || c == 'r' || c == 's' || c == ' ') {
            out << flusso.mid(i, 1);
            ++i;
            continue;
        }
        const qsizetype fine = flusso.indexOf("\r\n", i);
        if (fine < 0)
            break;
        out << flusso.mid(i, fine + 2 - i);
        i = fine + 2;
    }
    if (resto)
        *resto = flusso.mid(i);
    return out;
}

ScriptScala comportamento(Comportamento c, ScriptScala sano, int dopo)
{
    auto buona = [sano](int n, const QByteArray& m) { return sano ? sano(n, m) : AzioneScala::ok(); };
    switch (c) {
    case Comportamento::Normale: return buona;
    case Comportamento::Muta: return [](int, const QByteArray&) { return AzioneScala::nessuna(); };
    case Comportamento::SiFerma:
        return [buona, dopo](int n, const QByteArray& m) { return n < dopo ? buona(n, m) : AzioneScala::nessuna(); };
    case Comportamento::Tagliata:
        return [buona](int n, const QByteArray& m) {
            AzioneScala a = buona(n, m);
            if (a.tipo != AzioneScala::Rispondi)
                return a;
            QByteArray tutto;
            for (const QByteArray& p : a.pezzi)
                tutto += p;
            // Halves the text without its last two bytes, so a line's CR LF travels with the
            // second part: OK CR LF has 4 bytes, (4 - 2) / 2 = 1, giving O and then K CR LF. For
            // two or three bytes the half is 0 and the max raises it to 1.
            const qsizetype meta = std::max<qsizetype>(1, (tutto.size() - 2) / 2);
            return AzioneScala::divisa({tutto.left(meta), tutto.mid(meta)}, 6000);
        };
    case Comportamento::SempreOk: return [](int, const QByteArray&) { return AzioneScala::ok(); };
    case Comportamento::Spazzatura:
        return [](int, const QByteArray&) { return AzioneScala::testo("?? SYNTAX ??\r\n"); };
    }
    return buona;
}

// Used from both threads, so each access needs the mutex. It outlives the Motore, so records,
// script and table carry over from one avvia() to the next.
struct FakeScale::Stato {
    mutable QMutex mutex;
    QByteArray ricevuti;
    QList<QByteArray> messaggi;
    int connessioni = 0;
    std::function<AzioneScala(int, const QByteArray&)> script;
    std::map<int, AzioneScala> tabella;
    std::function<void(int, const QByteArray&)> hook;
};

namespace {

// Lives on the scale's thread: the listener and its connections.
class Motore : public QObject {
public:
    Motore(std::shared_ptr<FakeScale::Stato> stato) : stato_(std::move(stato)) {}

    bool ascolta(const QString& host, quint16 porta, quint16* scelta)
    {
        server_ = new QTcpServer(this);
        QObject::connect(server_, &QTcpServer::newConnection, this, [this] { nuova(); });
        if (!server_->listen(QHostAddress(host), porta))
            return false;
        *scelta = server_->serverPort();
        return true;
    }

    void chiudi()
    {
        if (server_)
            server_->close();
        for (const QPointer<QTcpSocket>& s : clienti_)
            if (s)
                s->abort();
        clienti_.clear();
        buffer_.clear();
    }

private:
    void nuova()
    {
        while (QTcpSocket* s = server_->nextPendingConnection()) {
            {
                QMutexLocker l(&stato_->mutex);
                ++stato_->connessioni;
            }
            clienti_ << s;
            QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { dati(s); });
            QObject::connect(s, &QTcpSocket::disconnected, this, [this, s] {
                buffer_.erase(s);
                s->deleteLater();
            });
        }
    }

    void dati(QTcpSocket* s)
    {
        const QByteArray arrivati = s->readAll();
        QByteArray& buf = buffer_[s];
        buf += arrivati;
        QByteArray resto;
        const QList<QByteArray> nuovi = dividiMessaggi(buf, &resto);
        // Stored before any answer goes out: closing the connection below can run the disconnected
        // handler, which erases this map entry, so buf is not used after this.
        buf = resto;
        {
            QMutexLocker l(&stato_->mutex);
            stato_->ricevuti += arrivati;
        }
        for (const QByteArray& m : nuovi) {
            int n = 0;
            std::function<AzioneScala(int, const QByteArray&)> script;
            std::function<void(int, const QByteArray&)> hook;
            AzioneScala a;
            {
                // The number is the count of messages already recorded, so the first is 0. Hook
                // and script are copied here and called after the lock is released: the mutex is
                // not recursive, and a script asking for messaggi() would otherwise block forever.
                QMutexLocker l(&stato_->mutex);
                n = static_cast<int>(stato_->messaggi.size());
                stato_->messaggi << m;
                script = stato_->script;
                hook = stato_->hook;
                if (auto it = stato_->tabella.find(n); it != stato_->tabella.end())
                    a = it->second;
            }
            if (hook)
                hook(n, m);
            if (script)
                a = script(n, m);
            esegui(s, a);
            // Messages behind this one in the same read are then neither listed nor answered,
            // although ricevuti already holds their bytes.
            if (a.tipo == AzioneScala::Chiudi)
                return;
        }
    }

    void esegui(QTcpSocket* s, const AzioneScala& a)
    {
        if (a.tipo == AzioneScala::Nessuna)
            return;
        if (a.tipo == AzioneScala::Chiudi) {
            s->disconnectFromHost();
            return;
        }
        // With a delay of 100 ms and a gap of 50, three pieces leave at 100, 150 and 200 ms.
        // Timers leave the thread free to read on meanwhile, and the guarded pointer covers a
        // socket deleted before its piece is due.
        QPointer<QTcpSocket> p(s);
        int quando = a.ritardoMs;
        for (qsizetype i = 0; i < a.pezzi.size(); ++i) {
            const QByteArray pezzo = a.pezzi[i];
            if (quando == 0 && i == 0) {
                s->write(pezzo);
                s->flush();
            } else {
                QTimer::singleShot(quando, this, [p, pezzo] {
                    if (p && p->state() == QAbstractSocket::ConnectedState) {
                        p->write(pezzo);
                        p->flush();
                    }
                });
            }
            quando += a.intervalloMs;
        }
    }

    std::shared_ptr<FakeScale::Stato> stato_;
    QTcpServer* server_ = nullptr;
    QList<QPointer<QTcpSocket>> clienti_;
    std::map<QTcpSocket*, QByteArray> buffer_;
};

} // namespace

FakeScale::FakeScale(const QString& host) : host_(host), stato_(std::make_shared<Stato>()) {}

FakeScale::~FakeScale() { ferma(); }

bool FakeScale::avvia(quint16 porta)
{
    ferma();
    thread_ = new QThread;
    auto* m = new Motore(stato_);
    m->moveToThread(thread_);
    motore_ = m;
    thread_->start();
    bool ok = false;
    quint16 scelta = 0;
    // Runs on the scale's thread, where the server and its sockets must live, and blocks until
    // done, so the captured locals stay valid and the chosen port is known afterwards.
    QMetaObject::invokeMethod(
        m, [&] { ok = m->ascolta(host_, porta, &scelta); }, Qt::BlockingQueuedConnection);
    porta_ = scelta;
    if (!ok)
        ferma();
    return ok;
}

// The Motore is closed and deleted on its own thread while the event loop still runs; only then is
// the thread ended. Must not be called from a script or hook: they run on that thread, and the
// blocking call would wait for itself.
void FakeScale::ferma()
{
    if (!thread_)
        return;
    auto* m = static_cast<Motore*>(motore_);
    QMetaObject::invokeMethod(
        m, [m] {
            m->chiudi();
            delete m;
        },
        Qt::BlockingQueuedConnection);
    motore_ = nullptr;
    thread_->quit();
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
}

void FakeScale::punta() const
{
    qz::Connessione.IP = host_;
    qz::Connessione.Porta = QString::number(porta_);
}

void FakeScale::setScript(std::function<AzioneScala(int, const QByteArray&)> script)
{
    QMutexLocker l(&stato_->mutex);
    stato_->script = std::move(script);
}

void FakeScale::azione(int n, const AzioneScala& a)
{
    QMutexLocker l(&stato_->mutex);
    stato_->tabella[n] = a;
}

void FakeScale::suMessaggio(std::function<void(int, const QByteArray&)> f)
{
    QMutexLocker l(&stato_->mutex);
    stato_->hook = std::move(f);
}

QByteArray FakeScale::ricevuti() const
{
    QMutexLocker l(&stato_->mutex);
    return stato_->ricevuti;
}

QList<QByteArray> FakeScale::messaggi() const
{
    QMutexLocker l(&stato_->mutex);
    return stato_->messaggi;
}

int FakeScale::connessioni() const
{
    QMutexLocker l(&stato_->mutex);
    return stato_->connessioni;
}

// Message numbers come from the list's size, so the next message is number 0 again and entries set
// with azione() apply anew. The connection count, script, table and hook are kept.
void FakeScale::azzera()
{
    QMutexLocker l(&stato_->mutex);
    stato_->ricevuti.clear();
    stato_->messaggi.clear();
}

quint16 FakeScale::portaLibera(const QString& host)
{
    QTcpServer s;
    if (!s.listen(QHostAddress(host), 0))
        return 0;
    const quint16 p = s.serverPort();
    s.close();
    return p;
}

} // namespace qztest
