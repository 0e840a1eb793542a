/*
 * Turns a picture into a logo and sends it to a scale line by line over the dialog's own TCP
 * socket. scegliImmagine reads the file and mostraLogo keeps it in logo_, the image that
 * messaggiLogo codes into a header and one message for each row. invia fills lista_ and starts
 * connecting; tickTx sends the first message once connected, and from then on each complete answer
 * seen by datiArrivati releases the next one. The connection test shares the socket and the flags,
 * with flgTest_ telling the two apart. Nothing blocks: timers and socket signals drive both.
 */
#include "frmtxlogo.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <tuple>

#include "geometria_dialoghi.h"
#include "ask.h"
#include "clsfileopensave.h"
#include "colori_qt.h"
#include "conversione_vestra.h"
#include "errore.h"
#include "figura_file.h"
#include "cprogbar.h"
#include "link.h"
#include "log.h"
#include "paths.h"
#include "state.h"
#include "tastiera.h"

namespace qz {

namespace {

// Twips to pixels at 15 to one, remainders dropped: tw(75, 2250, 3750, 375) is the rectangle 5,
// 150, 250, 25.
QRect tw(int x, int y, int w, int h) { return QRect(x / 15, y / 15, w / 15, h / 15); }

// A null picture when the file cannot be used whole; the user is told.
QImage leggi(const QString& file)
{
    QString motivo;
    QImage figura = caricaFigura(file, &motivo);
    if (figura.isNull())
        MOSTRA_ERRORE(QStringLiteral("Immagine non leggibile!"), motivo);
    return figura;
}

// Pads on the left with zeros: cifre(530, 5) gives "00530". A number with more than n digits is
// not cut, so it would make its field longer.
QByteArray cifre(int valore, int n) { return QByteArray::number(valore).rightJustified(n, '0'); }

void errore(const QString& testo) { MsgBox(testo, vbOKOnly, QStringLiteral("ERRORE"), 3); }

// A size's picture: a double arrow between two end bars, across for the
// width, upright for the height.
QPixmap frecciaMisura(Qt::Orientation verso)
{
    constexpr int lato = 28;
    QPixmap p(lato, lato);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // The arrow is drawn once, lying down. For the upright one the origin moves to the right edge
    // and the axes turn by 90 degrees, which takes (x, y) to (28 - y, x): the point (3, 14) lands
    // on (14, 3), still inside the square.
    if (verso == Qt::Vertical) {
        g.translate(lato, 0);
        g.rotate(90);
    }
    g.setPen(QPen(QColor(0, 0, 128), 2, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    g.drawLine(QPointF(3, 6), QPointF(3, lato - 6));
    g.drawLine(QPointF(lato - 3, 6), QPointF(lato - 3, lato - 6));
    g.drawLine(QPointF(6, lato / 2.0), QPointF(lato - 6, lato / 2.0));
    g.setBrush(QColor(0, 0, 128));
    g.drawPolygon(QPolygonF({QPointF(5, lato / 2.0), QPointF(11, lato / 2.0 - 4), QPointF(11, lato / 2.0 + 4)}));
    g.drawPolygon(QPolygonF({QPointF(lato - 5, lato / 2.0), QPointF(lato - 11, lato / 2.0 - 4),
                             QPointF(lato - 11, lato / 2.0 + 4)}));
    return p;
}

} // namespace

FrmTXLogo::FrmTXLogo(QWidget* proprietario) : QDialog(proprietario)
{
    // With CustomizeWindowHint the title bar carries just what is named here, the title and the
    // close button.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setWindowTitle(QStringLiteral("INVIA LOGO"));
    setModal(true);
    sfondo(this, QColor(240, 230, 240));

    auto* label1 = new QLabel(QStringLiteral("IP BILANCIA:"), this);
    label1->setGeometry(tw(75, 2250, 3750, 375));
    auto* label2 = new QLabel(QStringLiteral("N. PORTA:"), this);
    label2->setGeometry(tw(75, 2700, 3750, 375));
    for (QLabel* l : {label1, label2}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setFont(carattere(QStringLiteral("Tahoma"), 14.25));
    }
    txtIp_ = new QLineEdit(this);
    txtIp_->setGeometry(tw(3975, 2250, 3300, 375));
    txtPort_ = new QLineEdit(this);
    txtPort_->setGeometry(tw(3975, 2700, 1500, 375));
    for (QLineEdit* t : {txtIp_, txtPort_}) {
        t->setFrame(false);
        t->setFont(carattere(QStringLiteral("Tahoma"), 14.25, true));
        coloraRuolo(t, QPalette::Base, Qt::white);
    }

    cmdTest_ = new QPushButton(QStringLiteral("Test Connessione"), this);
    cmdTest_->setGeometry(tw(3075, 3225, 3315, 1095));
    cmdTx_ = new QPushButton(QStringLiteral("Invia"), this);
    cmdTx_->setGeometry(tw(825, 6000, 3315, 1095));
    cmdEsci_ = new QPushButton(QStringLiteral("Chiudi"), this);
    cmdEsci_->setGeometry(tw(12900, 6000, 3315, 1095));
    for (QPushButton* b : {cmdTest_, cmdTx_, cmdEsci_}) {
        b->setFont(carattere(QStringLiteral("Arial"), 15, true));
        // Buttons in a QDialog are auto-default; without this, Enter in the address box would
        // press one of them.
        b->setAutoDefault(false);
    }

    cornice_ = new QLabel(this);
    cornice_->setGeometry(tw(8775, 150, 7950, 5565));
    sfondo(cornice_, QColor(236, 245, 209));
    bmp_ = new QLabel(cornice_);
    sfondo(bmp_, Qt::white);
    // A QLabel has no click signal, so eventFilter receives the clicks on the frame and on the
    // picture lying in it.
    cornice_->installEventFilter(this);
    bmp_->installEventFilter(this);

    chk_[0] = new QCheckBox(QStringLiteral("Ridimensiona"), this);
    chk_[0]->setGeometry(tw(8925, 5775, 2640, 465));
    chk_[1] = new QCheckBox(QStringLiteral("Converti B/N"), this);
    chk_[1]->setGeometry(tw(8925, 6225, 2640, 465));
    for (QCheckBox* c : chk_)
        c->setFont(carattere(QStringLiteral("Verdana"), 11.25, true));
    // The picture is chosen from the keyboard too: the frame takes the
    // focus, shows it, and Enter or Space asks for the file. Tab goes as
    // a send is made: address, test, picture and its options, then "Invia".
    cornice_->setFocusPolicy(Qt::StrongFocus);
    cornice_->setProperty("qzCorniceFuoco", true);
    QWidget* ordine[] = {txtIp_, txtPort_, cmdTest_, cornice_, chk_[0], chk_[1], cmdTx_, cmdEsci_};
    // setTabOrder links two widgets at a time, so the pairs must overlap and run from first to
    // last to make one chain.
    for (size_t i = 1; i < std::size(ordine); ++i)
        setTabOrder(ordine[i - 1], ordine[i]);

    lastErr_ = new QLabel(this);
    lastErr_->setGeometry(tw(150, 75, 9750, 375));
    mess_ = new QLabel(this);
    mess_->setGeometry(tw(150, 450, 9750, 375));
    for (QLabel* l : {lastErr_, mess_}) {
        l->setFont(carattere(QStringLiteral("Courier New"), 18, true));
        l->setAlignment(Qt::AlignCenter);
    }
    coloraRuolo(lastErr_, QPalette::WindowText, Qt::red);
    coloraRuolo(mess_, QPalette::WindowText, QColor(0, 128, 0));

    // The framed note of the maximum sizes, each beside its picture.
    auto* nota = new QFrame(this);
    nota->setObjectName(QStringLiteral("NotaDimensioni"));
    nota->setGeometry(tw(6150, 5475, 2580, 1425));
    nota->setFrameShape(QFrame::Box);
    auto* titolo = new QLabel(QStringLiteral("DIMENSIONI MASSIME:"), nota);
    titolo->setObjectName(QStringLiteral("Label3_0"));
    titolo->setGeometry(4, 3, nota->width() - 8, 22);
    const char* misure[2] = {"370 px", "365 px"};
    for (int i = 0; i < 2; ++i) {
        auto* figura = new QLabel(nota);
        figura->setObjectName(QStringLiteral("Image1_%1").arg(i));
        figura->setPixmap(frecciaMisura(i == 0 ? Qt::Horizontal : Qt::Vertical));
        figura->setGeometry(12, 28 + 32 * i, 28, 28);
        auto* testo = new QLabel(QLatin1String(misure[i]), nota);
        testo->setObjectName(QStringLiteral("Label3_%1").arg(i + 1));
        testo->setGeometry(50, 28 + 32 * i, nota->width() - 54, 28);
    }

    // The connection panel covers the window during a test or a send.
    pannello_ = new QWidget(this);
    pannello_->setGeometry(tw(150, 1050, 16725, 6150));
    sfondo(pannello_, QColor(240, 230, 240));
    log_ = new QLabel(pannello_);
    log_->setGeometry(tw(75, 1800, 16305, 375));
    log_->setFont(carattere(QStringLiteral("Courier New"), 18, true));
    log_->setAlignment(Qt::AlignCenter);
    coloraRuolo(log_, QPalette::WindowText, QColor(0, 0, 128));
    picSfondo_ = new QWidget(pannello_);
    picSfondo_->setGeometry(tw(75, 2400, 16380, 375));
    picProgBar_ = new QWidget(picSfondo_);
    cmdStop_ = new QPushButton(QStringLiteral("Interrompi"), pannello_);
    cmdStop_->setGeometry(tw(6675, 4125, 3315, 1095));
    cmdStop_->setFont(carattere(QStringLiteral("Arial"), 15, true));
    cmdStop_->setAutoDefault(false);

    timerTx_ = new QTimer(this);
    // These two timers poll the state of the socket five times a second while a send or a test is
    // waiting.
    timerTx_->setInterval(200);
    timerTest_ = new QTimer(this);
    timerTest_->setInterval(200);
    timerRisposta_ = new QTimer(this);
    timerRisposta_->setSingleShot(true);
    // invia starts this timer for the connection phase and inviaUno starts it again for each
    // message, so the limit applies to each answer and not to the whole send.
    timerRisposta_->setInterval(AttesaRispostaMs);
    connect(timerRisposta_, &QTimer::timeout, this,
            [this] { invioFallito(QStringLiteral("La bilancia non risponde")); });
    connect(timerTx_, &QTimer::timeout, this, &FrmTXLogo::tickTx);
    connect(timerTest_, &QTimer::timeout, this, &FrmTXLogo::tickTest);
    connect(&bil_, &QTcpSocket::readyRead, this, &FrmTXLogo::datiArrivati);
    connect(&bil_, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        // A job running on the link reads these fields for its own socket.
        if (ScaleLink::corrente().occupato())
            return;
        std::tie(Connessione.NumErrore, Connessione.DescErrore) = descriviErrore(e, bil_.errorString());
    });
    // A refused or dropped connection ends a send at once.
    connect(&bil_, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        // Runs after the handler above, since slots are called in the order they were connected.
        // During a test it does nothing; there tickTest shows the state.
        if (invioInCorso())
            invioFallito(descriviErrore(e, bil_.errorString()).second);
    });
    connect(&bil_, &QAbstractSocket::disconnected, this, [this] {
        if (invioInCorso())
            invioFallito(QStringLiteral("Connessione chiusa dalla bilancia"));
    });
    connect(cmdTx_, &QPushButton::clicked, this, &FrmTXLogo::invia);
    connect(cmdTest_, &QPushButton::clicked, this, &FrmTXLogo::test);
    connect(cmdStop_, &QPushButton::clicked, this, &FrmTXLogo::ferma);
    connect(cmdEsci_, &QPushButton::clicked, this, &QDialog::reject);
    // Closing ends a test or a send at once, also one whose handler is
    // still letting events run: nothing goes out after the window closed.
    connect(this, &QDialog::finished, this, [this] {
        // Timers and list are reset before the abort, because dropping a live connection emits
        // disconnected and that handler would otherwise still find a send to report.
        timerTx_->stop();
        timerRisposta_->stop();
        timerTest_->stop();
        lista_.clear();
        flgTest_ = false;
        bil_.abort();
    });

    // Load.
    barra_.ClosePB(picSfondo_);
    // The boxes start from the address of the link's current scale; preparaSocket writes the
    // edited texts back when the link is free.
    txtIp_->setText(Connessione.IP);
    txtPort_->setText(Connessione.Porta);
    log_->clear();
    lastErr_->clear();
    mess_->clear();
    lista_.clear();
    flgTest_ = false;
    pannello_->hide();
    // The frame becomes exactly as wide as the logo that is sent, so the preview shows its real
    // right edge.
    cornice_->resize(LarghezzaLogo, cornice_->height());
    bmp_->setGeometry(0, 0, 1, 1);
    cmdEsci_->move(835, cmdEsci_->y());
    // Stays disabled until scegliImmagine has accepted a picture.
    cmdTx_->setEnabled(false);

    collocaDialogo(this, Dialogo::FrmTXLogo);
}

FrmTXLogo::~FrmTXLogo()
{
    // Ended here, while the members still exist, so that no tick or socket signal reaches a
    // handler during destruction.
    timerTx_->stop();
    timerTest_->stop();
    bil_.abort();
}

// exec returns only when the dialog is closed; the object lives on the stack and is destroyed on
// return.
void FrmTXLogo::apri(QWidget* proprietario)
{
    FrmTXLogo w(proprietario);
    w.exec();
}

bool FrmTXLogo::eventFilter(QObject* o, QEvent* e)
{
    // Returning true consumes the click, so a press on the picture does not travel on to the frame
    // and open the file dialog twice.
    if ((o == cornice_ || o == bmp_) && e->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton) {
        scegliImmagine();
        return true;
    }
    if (o == cornice_ && e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        if (tastoScelta(k)) {
            // A key held down is swallowed but opens nothing, otherwise the file dialog would come
            // back as soon as it was closed.
            if (!k->isAutoRepeat())
                scegliImmagine();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

// Gives each pixel the nearer of black and white, by squared distance in RGB. For (200, 50, 50)
// black is at 45000 and white at 87075, so it turns black. The comparison comes down to the sum of
// the channels: up to 382 black, from 383 white. A grey of 127 is therefore black and one of 128
// white.
QImage FrmTXLogo::biancoNero(const QImage& figura)
{
    QImage img = figura.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y) {
        auto* riga = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const int r = qRed(riga[x]), g = qGreen(riga[x]), b = qBlue(riga[x]);
            const int versoNero = r * r + g * g + b * b;
            const int versoBianco = (255 - r) * (255 - r) + (255 - g) * (255 - g) + (255 - b) * (255 - b);
            riga[x] = versoNero < versoBianco ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        }
    }
    return img;
}

// A wider picture is cut at the right edge and a narrower one gets a white margin. The height
// follows the picture, with at least 1 row so that the canvas is never a null image.
void FrmTXLogo::mostraLogo(const QImage& figura)
{
    // The picture at the top left of a white area 530 pixels wide.
    QImage tela(LarghezzaLogo, std::max(1, figura.height()), QImage::Format_RGB32);
    tela.fill(Qt::white);
    {
        // The inner block ends the painter before the canvas is copied and turned into a pixmap.
        QPainter p(&tela);
        p.drawImage(QPoint(0, 0), figura);
    }
    // The canvas is kept as the picture to send, so what is shown and what messaggiLogo codes are
    // the same image.
    logo_ = tela;
    bmp_->setGeometry(0, 0, tela.width(), tela.height());
    bmp_->setPixmap(QPixmap::fromImage(tela));
    bmp_->update();
}

void FrmTXLogo::scegliImmagine()
{
    // Disabled first and enabled only on the last line: every early return, a cancelled dialog
    // included, leaves sending switched off until a later choice succeeds.
    cmdTx_->setEnabled(false);
    clsFileOpenSave dialogo;
    FileDialogArgs a;
    a.FileName = QStringLiteral("*.BMP");
    a.FileMustExist = true;
    a.MultiSelect = false;
    a.ReadOnly = false;
    a.HideReadOnly = false;
    a.Filter = QStringLiteral("All (*.*)| *.*");
    a.FilterIndex = 1;
    QString appdata = qEnvironmentVariable("APPDATA");
    // Where the APPDATA variable is not set, Qt's own data folder takes its place as the starting
    // point.
    if (appdata.isEmpty())
        appdata = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    a.InitDir = QDir::fromNativeSeparators(appdata) + QStringLiteral("/OrbelaEtichetta - Dati");
    a.owner = this;
    if (!dialogo.VBGetOpenFileName(a) || a.FileName.isEmpty())
        return;
    const QString file = dialogo.RetOnlyPath(a.FileName) + dialogo.RetOnlyFilename(a.FileName);
    // A folder, a FIFO or a link leading nowhere: the user is told why.
    const QString perche = motivoNonLeggibile(file);
    if (!perche.isEmpty()) {
        MsgBox(QStringLiteral("IMPOSSIBILE LEGGERE %1!\r\n").arg(dialogo.RetOnlyFilename(file)) + perche +
                   QLatin1Char('.'),
               vbOKOnly, QStringLiteral("ERRORE"), 3);
        return;
    }

    QImage figura;
    if (chk_[0]->isChecked()) {
        const QImage letta = leggi(file);
        if (letta.isNull())
            return;
        // Transparent areas become the white of the paper before the BMP,
        // which keeps no transparency, is written.
        QImage stirata(LarghezzaLogo, letta.height(), QImage::Format_RGB32);
        stirata.fill(Qt::white);
        {
            QPainter p(&stirata);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            // Only the width is stretched; the number of rows stays. A picture of 265 x 100
            // becomes 530 x 100, twice as wide in proportion.
            p.drawImage(QRect(0, 0, stirata.width(), stirata.height()),
                        letta.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        }
        // Made on demand, since writing the BMP below would fail without the folder.
        QDir().mkpath(inProgramFolder(QStringLiteral("WORKIMG")));
        const QString temp = inProgramFolder(QStringLiteral("WORKIMG/TEMPLOGO.BMP"));
        QString motivo;
        if (!SCRIVI_BMP(stirata, temp, &motivo)) {
            errore(QStringLiteral("Impossibile scrivere ") + temp + QStringLiteral("\r\n") + motivo);
            return;
        }
        // Read back from the file just written, so the logo is what the BMP really holds.
        figura = leggi(temp);
        if (figura.isNull())
            return;
        if (chk_[1]->isChecked()) {
            // This call is needed for its side effect: it fills logo_ with the picture on its
            // white canvas, which biancoNero then converts. The result is shown by the second call
            // at the end.
            mostraLogo(figura);
            figura = biancoNero(logo_);
        }
    } else {
        figura = leggi(file);
        if (figura.isNull())
            return;
    }
    // Only the height is checked, because mostraLogo fits the width to the canvas by itself.
    if (figura.height() > MaxRighe) {
        errore(QStringLiteral("Immagine troppo alta! Massimo %1 righe.").arg(MaxRighe));
        return;
    }
    mostraLogo(figura);
    cmdTx_->setEnabled(true);
}

// Returns one message more than the picture has rows. The header carries width and height in five
// digits each: for 530 x 100 its text after the two lead bytes is "0001W0053000100", then CR LF.
// The order of the list is the order of sending.
QList<QByteArray> FrmTXLogo::messaggiLogo(const QImage& logo)
{
    QList<QByteArray> m;
    const int altezza = logo.height();
    QByteArray testa;
    testa += char(0x04);
    testa += char(0x26);
    testa += "0001W";
    testa += cifre(LarghezzaLogo, 5);
    testa += cifre(altezza, 5);
    testa += "\r\n";
    m << testa;
    // In this format a row can be read as one QRgb per pixel. The mask below drops the top byte,
    // and only pure black counts as black: (1, 1, 1) is already sent as white.
    const QImage img = logo.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < altezza; ++y) {
        QByteArray dati;
        const auto* riga = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        uint8_t accumulo = 0;
        int posto = 1;
        for (int x = 0; x < LarghezzaLogo; ++x) {
            // Columns beyond the picture read as white.
            const bool nero = x < img.width() && (riga[x] & 0xFFFFFF) == 0;
            // The leftmost pixel of a group of eight takes the highest bit. Black at the first and
            // third places sets 0x80 and 0x20, which makes 0xA0.
            if (nero)
                accumulo |= static_cast<uint8_t>(0x80 >> (posto - 1));
            if (++posto > 8) {
                dati += static_cast<char>(accumulo);
                accumulo = 0;
                posto = 1;
            }
        }
        if (y == 0 && !dati.isEmpty())
            dati[0] = char(0x01);
        QByteArray r;
        r += char(0x04);
        r += char(0x27);
        r += "0001W";
        // Rows are numbered from 0, so the first one carries "00000".
        r += cifre(y, 5);
        r += dati;
        r += "\r\n";
        m << r;
    }
    return m;
}

// Only starts the connection: connectToHost returns at once, and the outcome arrives through the
// socket's signals and the polling timers. False means that the port was refused and no connection
// was begun.
bool FrmTXLogo::preparaSocket()
{
    // While another job holds the link (a picture upload yielding behind
    // this window) its address and error fields must not change under it;
    // the window's own socket takes the boxes' texts in any case.
    if (!ScaleLink::corrente().occupato()) {
        Connessione.IP = txtIp_->text();
        Connessione.Porta = txtPort_->text();
        Connessione.DescErrore.clear();
        Connessione.NumErrore = 0;
    }
    bool ok = false;
    const int porta = txtPort_->text().trimmed().toInt(&ok);
    // The range is tested before the cast to 16 bits, where 65537 would silently become port 1.
    if (!ok || porta <= 0 || porta > 65535) {
        errore(QStringLiteral("Numero porta non valido!"));
        return false;
    }
    // Drops whatever connection is left, since the socket must be unconnected before it can
    // connect anew.
    bil_.abort();
    bil_.connectToHost(txtIp_->text().trimmed(), static_cast<quint16>(porta));
    return true;
}

void FrmTXLogo::invia()
{
    if (logo_.isNull())
        return;
    if (!preparaSocket())
        return;
    // Marks this send as a new one, so that datiArrivati, coming back from processEvents, can tell
    // that the list is no longer the one it was working on.
    ++generazione_;
    lista_ = messaggiLogo(logo_);
    // One before the first message; tickTx steps to 0 when the connection stands.
    posizione_ = -1;
    // A logo of 100 rows makes 101 messages and so a bar of 102 steps.
    Progresso.Contatore = static_cast<int32_t>(lista_.size()) + 1;
    barra_.InitProgBar(picSfondo_, picProgBar_, Progresso.Contatore);
    pannello_->show();
    pannello_->raise();
    log_->clear();
    lastErr_->clear();
    mess_->clear();
    flgInviato_ = flgRisposta_ = flgStop_ = false;
    timerTx_->start();
    // Already running while connecting, so a connection that never comes about ends in
    // invioFallito as well.
    timerRisposta_->start();
}

// Comes round every 200 ms until the socket is connected, then stops itself and sends the first
// message. The following ones are sent from datiArrivati.
void FrmTXLogo::tickTx()
{
    if (bil_.state() != QAbstractSocket::ConnectedState)
        return;
    timerTx_->stop();
    ++posizione_;
    inviaUno();
}

// Sends the message at posizione_ and leaves; the position moves on only when the answer is
// complete, so one message at most awaits an answer.
void FrmTXLogo::inviaUno()
{
    if (posizione_ < 0 || posizione_ >= lista_.size())
        return;
    barra_.setValue(posizione_);
    barra_.Aggiorna(picSfondo_, picProgBar_);
    // Emptied so that bytes of an earlier answer cannot become the start of the next one.
    ultimaRisposta_.clear();
    ultimoInviato_ = lista_.at(posizione_);
    timerRisposta_->start();
    bil_.write(ultimoInviato_);
    bil_.flush();
    SCRIVI_LOG_TX_BYTES(QStringLiteral("TX"), ultimoInviato_);
    // From now on datiArrivati takes incoming bytes as an answer; while the flag is down it
    // records them as discarded.
    flgInviato_ = true;
    flgRisposta_ = false;
}

// The common end of a send, whether complete, failed or stopped. The socket is closed last: that
// can emit disconnected, and its handler must find the list already empty.
void FrmTXLogo::fineInvio()
{
    barra_.ClosePB(picSfondo_);
    lista_.clear();
    timerTx_->stop();
    timerRisposta_->stop();
    pannello_->hide();
    bil_.close();
}

// One failure can be reported several times, by the error signal, the disconnection and the
// timeout. The first report ends the send, and the others return at the check.
void FrmTXLogo::invioFallito(const QString& motivo)
{
    if (!invioInCorso())
        return;
    // Both counts are taken before fineInvio, which empties the list.
    const int righe = static_cast<int>(lista_.size());
    // posizione_ is the index of the message still unanswered and thus equals the number
    // confirmed: at 5, messages 0 to 4 have been answered. Before the connection it is -1, which
    // counts as 0.
    const int inviate = std::max(0, posizione_);
    fineInvio();
    lastErr_->setText(QStringLiteral("INVIO NON COMPLETATO!"));
    MOSTRA_ERRORE(QStringLiteral("Invio del logo non completato: messaggi confermati %1 su %2").arg(inviate).arg(righe),
                  motivo);
}

// During a test whatever bytes arrive are the answer. During a send they are gathered until a full
// line is there, and that line releases the next message.
void FrmTXLogo::datiArrivati()
{
    const QByteArray dati = bil_.readAll();
    if (dati.isEmpty())
        return;
    if (flgTest_) {
        ultimaRisposta_ = dati;
        flgInviato_ = false;
        flgRisposta_ = true;
        flgTest_ = false;
        return;
    }
    // A line's answer is a whole line, ended by CR LF: bytes without it are
    // still on their way, bytes after it belong to no line.
    if (!flgInviato_) {
        REGISTRA_SCARTATI(dati);
        return;
    }
    ultimaRisposta_ += dati;
    QByteArray riga, resto;
    // The answer timer goes on running here, so an answer that stops halfway runs into the timeout
    // too.
    if (!RIGA_COMPLETA(ultimaRisposta_, &riga, &resto))
        return;
    timerRisposta_->stop();
    SCRIVI_LOG_TX_BYTES(QStringLiteral("RX"), riga + "\r\n");
    if (!resto.isEmpty())
        REGISTRA_CODA(resto);
    flgInviato_ = false;
    flgRisposta_ = true;
    if (flgStop_) {
        fineInvio();
        lastErr_->setText(QStringLiteral("INTERROTTO!"));
        return;
    }
    if (lista_.isEmpty())
        return;
    ++posizione_;
    // The answer just read was the one to the last message, so the send is complete.
    if (posizione_ >= lista_.size()) {
        fineInvio();
        return;
    }
    barra_.setValue(posizione_);
    barra_.Aggiorna(picSfondo_, picProgBar_);
    // Remembered before events run, to be compared afterwards.
    const int generazione = generazione_;
    // Lets the bar repaint and a click on "Interrompi" through between two messages.
    QCoreApplication::processEvents();
    // A new send, a stop or the end may have come in while events ran.
    if (generazione != generazione_ || lista_.isEmpty())
        return;
    inviaUno();
}

// Sets the flags and starts the polling; tickTest does the rest. The answer timer is not used, so
// the test goes on until an answer comes, the user stops it or the dialog closes.
void FrmTXLogo::test()
{
    if (!preparaSocket())
        return;
    flgTest_ = true;
    pannello_->show();
    pannello_->raise();
    lastErr_->clear();
    mess_->clear();
    log_->setText(QStringLiteral("TENTATIVO CONNESSIONE"));
    flgInviato_ = flgRisposta_ = flgStop_ = false;
    timerTest_->start();
}

void FrmTXLogo::tickTest()
{
    // The timer is left running, so a connection that needs longer than one tick is still picked
    // up by a later one.
    if (bil_.state() != QAbstractSocket::ConnectedState) {
        log_->setText(QStringLiteral("ERR. CONNESSIONE!"));
        QCoreApplication::processEvents();
        return;
    }
    // Sends a single blank to draw an answer. The flag keeps the next ticks from sending another
    // while the answer is awaited; its content is not examined.
    if (!flgInviato_) {
        bil_.write(QByteArray(1, ' '));
        bil_.flush();
        flgInviato_ = true;
    }
    if (flgRisposta_) {
        // The timer stops before the box, so no second box can stack on it.
        timerTest_->stop();
        pannello_->hide();
        bil_.close();
        MsgBox(QStringLiteral("BILANCIA CONNESSA!"), vbOKOnly, QStringLiteral("CONNESSA"), 1);
    }
}

// A test is ended here directly, without fineInvio, because it has neither a list nor a progress
// bar to clear.
void FrmTXLogo::ferma()
{
    if (flgTest_) {
        if (bil_.state() == QAbstractSocket::ConnectedState)
            bil_.close();
        timerTest_->stop();
        pannello_->hide();
        lastErr_->setText(QStringLiteral("INTERROTTO!"));
        flgTest_ = false;
        return;
    }
    // A send stops at once: a scale that no longer answers would never
    // bring the answer a later stop waits for.
    if (invioInCorso()) {
        fineInvio();
        lastErr_->setText(QStringLiteral("INTERROTTO!"));
        return;
    }
    flgStop_ = true;
}

} // namespace qz
