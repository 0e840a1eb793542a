#pragma once
// A scale of the tests' own: a loopback TCP listener (127.0.0.2 by default,
// a free port) that records every byte it receives, splits the stream into
// protocol messages and answers each one from a script ("OK" CR LF unless
// told otherwise).
#include <QByteArray>
#include <QList>
#include <QString>
#include <QThread>
#include <functional>
#include <memory>

namespace qztest {

// What the scale does with one message.
struct AzioneScala {
    enum Tipo { Rispondi, Nessuna, Chiudi };
    Tipo tipo = Rispondi;
    QList<QByteArray> pezzi{QByteArrayLiteral("OK\r\n")}; // sent in order
    int ritardoMs = 0;     // before the first piece
    int intervalloMs = 0;  // between pieces

    static AzioneScala ok() { return {}; }
    static AzioneScala testo(const QByteArray& t) { AzioneScala a; a.pezzi = {t}; return a; }
    static AzioneScala ritardata(int ms, const QByteArray& t = QByteArrayLiteral("OK\r\n"))
    {
        AzioneScala a = testo(t);
        a.ritardoMs = ms;
        return a;
    }
    static AzioneScala divisa(const QList<QByteArray>& pezzi, int intervalloMs)
    {
        AzioneScala a;
        a.pezzi = pezzi;
        a.intervalloMs = intervalloMs;
        return a;
    }
    static AzioneScala nessuna() { AzioneScala a; a.tipo = Nessuna; return a; }
    static AzioneScala chiudi() { AzioneScala a; a.tipo = Chiudi; return a; }
};

using ScriptScala = std::function<AzioneScala(int n, const QByteArray& messaggio)>;

// The ways a scale can fail a run, as scripts for FakeScale::setScript().
enum class Comportamento {
    Normale,     // the healthy answer
    Muta,        // takes every message, answers none
    SiFerma,     // answers the first `dopo` messages, then none
    Tagliata,    // each healthy answer in two parts, 6 s apart (the wait is 5 s)
    SempreOk,    // "OK" CR LF to everything, as a device that is no scale
    Spazzatura   // a text that is no scale's answer, with its CR LF
};
// `sano` gives the healthy answer (empty: "OK" CR LF).
ScriptScala comportamento(Comportamento c, ScriptScala sano = {}, int dopo = 0);

class FakeScale {
public:
    explicit FakeScale(const QString& host = QStringLiteral("127.0.0.2"));
    ~FakeScale();
    FakeScale(const FakeScale&) = delete;
    FakeScale& operator=(const FakeScale&) = delete;

    // Listens on the host at `porta` (0 = a free one) on a thread of its
    // own, so it answers on time whatever the test's thread is doing;
    // false when it cannot listen.
    bool avvia(quint16 porta = 0);
    // Stops listening and drops every connection.
    void ferma();

    QString host() const { return host_; }
    quint16 porta() const { return porta_; }
    // Points Connessione.IP and Connessione.Porta at this scale.
    void punta() const;

    // The action for message n (0-based over the scale's life); the script
    // wins over the table, the table over the default "OK" CR LF. Both run
    // on the scale's thread.
    void setScript(std::function<AzioneScala(int n, const QByteArray& messaggio)> script);
    void azione(int n, const AzioneScala& a);
    // Called on the scale's thread as each message arrives, before it is answered.
    void suMessaggio(std::function<void(int n, const QByteArray& messaggio)> f);

    QByteArray ricevuti() const;
    QList<QByteArray> messaggi() const;
    int connessioni() const;
    void azzera();

    // A port on `host` where nothing listens.
    static quint16 portaLibera(const QString& host = QStringLiteral("127.0.0.2"));

    struct Stato;
private:
    QString host_;
    quint16 porta_ = 0;
    std::shared_ptr<Stato> stato_;
    QThread* thread_ = nullptr;
    QObject* motore_ = nullptr;
};

// Splits a byte stream as the scale reads it: a one-byte command ("p", "r",
// "s" or a blank) alone, any other message up to and including CR LF. The
// bytes of an unfinished message are left in `resto`.
QList<QByteArray> dividiMessaggi(const QByteArray& flusso, QByteArray* resto = nullptr);

} // namespace qztest
