#include "fmain.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QScrollBar>
#include <QFontDatabase>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <exception>

#include "geometria_dialoghi.h"
#include "log.h"
#include "paths.h"
#include "tastiera.h"
#include "vb.h"

namespace simbal {

namespace {

// Places are kept in twips as drawn; 15 twips make a pixel.
int px(int twips) { return (twips + 7) / 15; }

void colloca(QWidget* w, int left, int top, int width, int height)
{
    w->setGeometry(px(left), px(top), px(width), px(height));
}

QFont carattere(const QString& famiglia, qreal punti, bool grassetto)
{
    // Where the face is missing use Arial, never whatever symbol font the
    // system would pick in its place.
    QFont f(QFontDatabase::hasFamily(famiglia) ? famiglia : QStringLiteral("Arial"));
    f.setPointSizeF(punti);
    f.setBold(grassetto);
    return f;
}

void colori(QWidget* w, const QColor& testo, const QColor& sfondo)
{
    QPalette p = w->palette();
    p.setColor(QPalette::WindowText, testo);
    p.setColor(QPalette::Text, testo);
    p.setColor(QPalette::Window, sfondo);
    p.setColor(QPalette::Base, sfondo);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

// The status line: a text too long for the line is drawn in a smaller size
// of the same face, so it always shows whole.
class Avviso : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QRect r = contentsRect().adjusted(4, 0, -4, 0);
        QFont f = font();
        while (f.pointSizeF() > 6 && QFontMetrics(f).horizontalAdvance(text()) > r.width())
            f.setPointSizeF(f.pointSizeF() - 0.5);
        p.setFont(f);
        p.setPen(palette().color(foregroundRole()));
        p.drawText(r, int(alignment()), text());
    }
};

const char* const TESTO_PRONTO = "Pronto";
const char* const TESTO_IN_ASCOLTO = "IN ASCOLTO";
const char* const TESTO_STOP = "STOP";
const char* const TESTO_CONNESSO = "CONNESSO A ";

} // namespace

QString indirizzoLocale()
{
    const auto indirizzi = QNetworkInterface::allAddresses();
    for (const QHostAddress& a : indirizzi) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a.toString();
    }
    return QStringLiteral("127.0.0.1");
}

QString descrizioneErrore(QAbstractSocket::SocketError errore, const QString& testoSistema)
{
    switch (errore) {
    case QAbstractSocket::AddressInUseError:
        return QStringLiteral("PORTA GIA' IN USO");
    case QAbstractSocket::SocketAccessError:
        return QStringLiteral("ACCESSO ALLA PORTA NEGATO");
    case QAbstractSocket::SocketAddressNotAvailableError:
        return QStringLiteral("INDIRIZZO IP NON PRESENTE SU QUESTO COMPUTER");
    case QAbstractSocket::SocketResourceError:
        return QStringLiteral("RISORSE DI RETE ESAURITE");
    case QAbstractSocket::SocketTimeoutError:
        return QStringLiteral("TEMPO SCADUTO");
    case QAbstractSocket::NetworkError:
        return QStringLiteral("ERRORE DI RETE");
    default:
        return QStringLiteral("ERRORE DI COMUNICAZIONE: ") + testoSistema;
    }
}

FMAIN::FMAIN(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      orologio_([] { return QDateTime::currentDateTime(); })
{
    qz::installaTastiera();
    orologioAttivita_.start();
    setWindowTitle(QStringLiteral("BILANCIA VIRTUALE"));
    setFont(carattere(QStringLiteral("Arial"), 11.25, true));

    const QFont testoBox = carattere(QStringLiteral("Arial"), 12.75, true);

    Label1 = new QLabel(QStringLiteral("IP DELLA BILANCIA"), this);
    colloca(Label1, 750, 600, 2715, 315);
    IP = new QLineEdit(QStringLiteral("192.168.1."), this);
    IP->setFont(testoBox);
    colloca(IP, 3675, 525, 3315, 390);

    Label2 = new QLabel(QStringLiteral("PORTA DI COM."), this);
    colloca(Label2, 750, 1125, 2715, 315);
    PORTA = new QLineEdit(QStringLiteral("1001"), this);
    PORTA->setFont(testoBox);
    colloca(PORTA, 3675, 1125, 3315, 390);

    Label3 = new QLabel(QStringLiteral("MESS. IN RICEZIONE"), this);
    colloca(Label3, 450, 2025, 2415, 315);
    RICEVUTI = new QLabel(QStringLiteral("0000"), this);
    RICEVUTI->setFont(carattere(QStringLiteral("Arial"), 18.75, true));
    RICEVUTI->setAlignment(Qt::AlignCenter);
    colori(RICEVUTI, Qt::white, QColor(128, 0, 0));
    colloca(RICEVUTI, 525, 2325, 2115, 465);

    Label5 = new QLabel(QStringLiteral("MESS. RICEVUTI ULTIMA TRASMISSIONE"), this);
    colloca(Label5, 3375, 1800, 4665, 315);
    STORICO = new QPlainTextEdit(this);
    STORICO->setReadOnly(true);
    // Lines only ever go in at the top; nothing to undo, nothing to keep.
    STORICO->setUndoRedoEnabled(false);
    STORICO->setFrameShape(QFrame::NoFrame);
    STORICO->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    STORICO->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    STORICO->setFont(carattere(QStringLiteral("Arial"), 17.25, true));
    colori(STORICO, Qt::white, QColor(0, 0, 64));
    colloca(STORICO, 3300, 2175, 6090, 2265);
    // The scroll bar keeps the usual colours: in the box's dark ones its
    // handle would not show.
    QPalette barra = QApplication::palette();
    for (int r = 0; r < QPalette::NColorRoles; ++r)
        for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            barra.setColor(g, QPalette::ColorRole(r), barra.color(g, QPalette::ColorRole(r)));
    STORICO->verticalScrollBar()->setPalette(barra);

    CmdCL = new QPushButton(QStringLiteral("CLEAR"), this);
    colloca(CmdCL, 1350, 3975, 1815, 465);

    AVVISO = new Avviso(this);
    AVVISO->setFont(carattere(QStringLiteral("Impact"), 17.25, false));
    AVVISO->setAlignment(Qt::AlignCenter);
    colloca(AVVISO, 150, 4800, 9090, 540);

    CmdGO = new QPushButton(QStringLiteral("AVVIA"), this);
    colloca(CmdGO, 675, 5550, 2715, 840);
    CmdSTOP = new QPushButton(QStringLiteral("FERMA"), this);
    colloca(CmdSTOP, 6000, 5550, 2715, 840);

    connect(CmdGO, &QPushButton::clicked, this, &FMAIN::CmdGO_Click);
    connect(CmdSTOP, &QPushButton::clicked, this, &FMAIN::CmdSTOP_Click);
    connect(CmdCL, &QPushButton::clicked, this, &FMAIN::CmdCL_Click);

    ascolto_ = new QTcpServer(this);
    connect(ascolto_, &QTcpServer::newConnection, this, &FMAIN::BIL_ConnectionRequest);
    connect(ascolto_, &QTcpServer::acceptError, this, [this](QAbstractSocket::SocketError e) {
        AVVISO->setText(descrizioneErrore(e, ascolto_->errorString()));
        ascolto_->close();
    });

    // The outer size and place; the area inside is what the real frame leaves.
    qz::collocaDialogo(this, qz::Dialogo::FMAIN);

    caricaFinestra();
}

FMAIN::~FMAIN()
{
    // The sockets are children of the window; stop their signals first so
    // none reaches a half-destroyed window.
    for (QTcpSocket* s : std::as_const(elementi_))
        s->disconnect(this);
    ascolto_->disconnect(this);
}

void FMAIN::caricaFinestra()
{
    contaMessaggi_ = 0;
    contaConnessioni_ = 0;
    IP->setText(indirizzoLocale());
    mostraConteggio();
    STORICO->clear();
    AVVISO->setText(QString::fromLatin1(TESTO_PRONTO));
    nuovoNomeFileLog();
}

bool FMAIN::inAscolto() const { return ascolto_->isListening(); }

void FMAIN::setOrologio(std::function<QDateTime()> orologio)
{
    orologio_ = std::move(orologio);
    nuovoNomeFileLog();
}

int FMAIN::numeroPorta() const
{
    try {
        const qint32 n = qz::CLng(qz::Val(PORTA->text()));
        return (n < 0 || n > 65535) ? 0 : int(n);
    } catch (const std::exception&) {
        return 0;
    }
}

void FMAIN::nuovoNomeFileLog()
{
    nomeFileLog_ = QStringLiteral("BILANCIA_VIRTUALE_")
        + orologio_().toString(QStringLiteral("ddMMyyyyHHmmss")) + QStringLiteral(".TXT");
}

void FMAIN::mostraConteggio() { RICEVUTI->setText(QString::number(contaMessaggi_)); }

void FMAIN::SCRIVI_LOG_VIRTUALE(const QString& tag, const QByteArray& testo)
{
    if (testo.isEmpty())
        return;
    QByteArray riga = tag.toLatin1();
    riga += " |";
    riga += qz::escapeLogBytes(testo);
    riga += '|';
    qz::appendLogLine(qz::inProgramFolder(nomeFileLog_), riga);
}

void FMAIN::CmdGO_Click()
{
    // A second start would leave the first listener in place: say so instead.
    if (inAscolto()) {
        AVVISO->setText(QStringLiteral("GIA' IN ASCOLTO"));
        return;
    }
    avvia();
}

void FMAIN::CmdSTOP_Click() { ferma(); }

void FMAIN::CmdCL_Click() { STORICO->clear(); }

bool FMAIN::avvia()
{
    // It listens on the address typed in IP, not on every interface.
    QHostAddress indirizzo;
    if (!indirizzo.setAddress(IP->text().trimmed())) {
        AVVISO->setText(QStringLiteral("INDIRIZZO IP NON VALIDO"));
        return false;
    }
    const int porta = numeroPorta();
    if (porta < 1 || porta > 65535) {
        AVVISO->setText(QStringLiteral("PORTA NON VALIDA (DA 1 A 65535)"));
        return false;
    }
    if (!ascolto_->listen(indirizzo, quint16(porta))) {
        AVVISO->setText(descrizioneErrore(ascolto_->serverError(), ascolto_->errorString()));
        return false;
    }
    AVVISO->setText(QString::fromLatin1(TESTO_IN_ASCOLTO));
    nuovoNomeFileLog();
    return true;
}

void FMAIN::ferma()
{
    contaMessaggi_ = 0;
    mostraConteggio();
    AVVISO->setText(QString::fromLatin1(TESTO_STOP));
    // Connections accepted before stay open and are still answered.
    ascolto_->close();
}

void FMAIN::BIL_ConnectionRequest()
{
    while (ascolto_->hasPendingConnections()) {
        QTcpSocket* s = ascolto_->nextPendingConnection();
        if (!s)
            break;
        // Clients that connect and then stall must not lock out the others:
        // the one idle longest makes room, but only when it has really gone
        // quiet; a client in the middle of a transmission is never cut off.
        if (elementi_.size() >= MAX_CONNESSIONI) {
            const int inattiva = piuInattiva();
            if (orologioAttivita_.elapsed() - ultimaAttivita_.value(inattiva).ms
                < inattivitaPerCedere_) {
                rifiuta(s);
                continue;
            }
            scarta(inattiva);
        }
        const int indice = ++contaConnessioni_;
        elementi_.insert(indice, s);
        auto* inattivo = new QTimer(s);
        inattivo->setObjectName(QStringLiteral("inattivo"));
        inattivo->setSingleShot(true);
        inattivo->setInterval(attesaInattiva_);
        connect(inattivo, &QTimer::timeout, this, [this, indice] { scarta(indice); });
        attivita(indice);
        connect(s, &QTcpSocket::readyRead, this, [this, indice] { BIL_DataArrival(indice); });
        connect(s, &QTcpSocket::disconnected, this, [this, indice] { BIL_Close(indice); });
        connect(s, &QTcpSocket::errorOccurred, this,
                [this, indice](QAbstractSocket::SocketError e) { BIL_Error(indice, e); });
        AVVISO->setText(QString::fromLatin1(TESTO_CONNESSO) + s->peerAddress().toString());
        bufferRicezione_.clear();
    }
}

void FMAIN::BIL_DataArrival(int indice)
{
    QTcpSocket* s = elementi_.value(indice);
    if (!s)
        return;
    attivita(indice);
    if (s->bytesAvailable() > 0)
        bufferRicezione_ += s->readAll();
    SCRIVI_LOG_VIRTUALE(QStringLiteral(" "), bufferRicezione_);
    s->write(ESITO_OK);
    bufferRicezione_.clear();
    ++contaMessaggi_;
    mostraConteggio();
}

void FMAIN::BIL_Close(int indice)
{
    aggiungiStorico(orologio_().time().toString(QStringLiteral("HH:mm ss"))
                    + QStringLiteral(" - N. ") + QString::number(contaMessaggi_));
    // A new transmission: the count from 0 and a new log file. The listener
    // stays open, so a client that reconnects at once is not refused.
    contaMessaggi_ = 0;
    mostraConteggio();
    if (inAscolto()) {
        AVVISO->setText(QString::fromLatin1(TESTO_IN_ASCOLTO));
        nuovoNomeFileLog();
    } else {
        avvia();
    }
    // The closed connection is released rather than kept for the whole run.
    scarta(indice);
}

void FMAIN::aggiungiStorico(const QString& riga)
{
    // Only the new line is written: a close costs the same after any number
    // of connections.
    QTextCursor inizio(STORICO->document());
    inizio.movePosition(QTextCursor::Start);
    inizio.insertText(riga + QLatin1Char('\n'));
}

void FMAIN::BIL_Error(int indice, QAbstractSocket::SocketError errore)
{
    // A peer that closes comes through BIL_Close.
    if (errore == QAbstractSocket::RemoteHostClosedError)
        return;
    QTcpSocket* s = elementi_.value(indice);
    if (!s)
        return;
    AVVISO->setText(descrizioneErrore(errore, s->errorString()));
    scarta(indice);
}

void FMAIN::attivita(int indice)
{
    QTcpSocket* s = elementi_.value(indice);
    if (!s)
        return;
    ultimaAttivita_[indice] = {++sequenzaAttivita_, orologioAttivita_.elapsed()};
    if (auto* t = s->findChild<QTimer*>(QStringLiteral("inattivo")))
        t->start();
}

int FMAIN::piuInattiva() const
{
    int scelta = 0;
    quint64 minima = 0;
    for (auto it = ultimaAttivita_.cbegin(); it != ultimaAttivita_.cend(); ++it) {
        if (scelta == 0 || it.value().ordine < minima) {
            scelta = it.key();
            minima = it.value().ordine;
        }
    }
    return scelta;
}

void FMAIN::rifiuta(QTcpSocket* s)
{
    // Never accepted: no element, no count, no history line.
    AVVISO->setText(QStringLiteral("CONNESSIONE DA %1 RIFIUTATA: TROPPE CONNESSIONI")
                        .arg(s->peerAddress().toString()));
    s->abort();
    s->deleteLater();
}

void FMAIN::scarta(int indice)
{
    ultimaAttivita_.remove(indice);
    QTcpSocket* s = elementi_.take(indice);
    if (!s)
        return;
    if (auto* t = s->findChild<QTimer*>(QStringLiteral("inattivo")))
        t->stop();
    s->disconnect(this);
    s->abort();
    s->deleteLater();
}

} // namespace simbal
