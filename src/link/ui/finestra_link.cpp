/*
 * Builds the common part of a modal window that works with a scale, and keeps its controls in step
 * with a running exchange. The constructor lays out the scale buttons and the connection data;
 * completa() must follow, as it creates the message line, progress area, commands and timers that
 * the other methods use. The loaders copy database records into the shared state (DatiBanco,
 * Connessione, StatoProgramma) and then into the labels. A run starts with comandiInCorsa() and
 * ends with chiudiCorsa(), and while inCorso() holds the window refuses to close.
 */
#include "finestra_link.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "geometria_dialoghi.h"
#include "apri_report.h"
#include "errore.h"
#include "ask.h"
#include "cprogbar.h"
#include "database.h"
#include "db.h"
#include "ini.h"
#include "link.h"
#include "log.h"
#include "paths.h"
#include "finestre.h"
#include "state.h"
#include "colori_qt.h"

namespace qz {

namespace {

// An unknown model gives an empty text; caricaScalaCorrente relies on that to leave its label
// alone.
QString modelloBilancia(qint64 modello)
{
    switch (modello) {
    case 1:
    case 2: return QStringLiteral("VESTRA");
    case 3: return QStringLiteral("TALMO K2");
    case 4: return QStringLiteral("BRENDO MAX");
    default: return {};
    }
}

// Builds numbered column names with two digits: colonna("Tara", 3) is "Tara03".
QString colonna(const char* nome, int n)
{
    return QLatin1String(nome) + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

FinestraLink::FinestraLink(QWidget* proprietario, const QString& nome, Dialogo dialogo, const RichiestaT& richiesta)
    : QDialog(proprietario, Qt::Dialog | Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                | Qt::WindowCloseButtonHint),
      richiesta_(richiesta)
{
    setObjectName(nome);
    setModal(true);
    collocaDialogo(this, dialogo);
    setAutoFillBackground(true);

    radice_ = new QVBoxLayout(this);

    auto* rigaBil = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        auto* b = new QPushButton(this);
        b->setObjectName(QStringLiteral("SelBil%1").arg(i));
        b->setMinimumHeight(40);
        // A hidden scale (an empty slot) leaves its gap in the row.
        QSizePolicy sp = b->sizePolicy();
        sp.setRetainSizeWhenHidden(true);
        b->setSizePolicy(sp);
        // Dispatched at click time, when the subclass is complete.
        connect(b, &QPushButton::clicked, this, [this, i] { clickBilancia(i); });
        selBil_[static_cast<size_t>(i)] = b;
        rigaBil->addWidget(b);
    }
    radice_->addLayout(rigaBil);

    auto* info = new QGridLayout;
    auto etichetta = [this](const char* nome, const QString& testo) {
        auto* l = new QLabel(testo, this);
        l->setObjectName(QLatin1String(nome));
        // Marks the label as a caption; colora() reads this property to choose between the two
        // text colours.
        l->setProperty("didascalia", true);
        return l;
    };
    auto valore = [this](const char* nome) {
        auto* l = new QLabel(this);
        l->setObjectName(QLatin1String(nome));
        return l;
    };
    ip_ = valore("IP");
    porta_ = valore("PORTA");
    modbil_ = valore("MODBIL");
    numero_ = valore("NUMERO");
    nomeBanco_ = valore("NOMEBANCO");
    info->addWidget(etichetta("Label5", QStringLiteral("IP Bilcancia:")), 0, 0);
    info->addWidget(ip_, 0, 1);
    info->addWidget(etichetta("Label2", QStringLiteral("Numero porta:")), 0, 2);
    info->addWidget(porta_, 0, 3);
    info->addWidget(etichetta("Label4", QStringLiteral("Modello:")), 1, 0);
    info->addWidget(modbil_, 1, 1);
    info->addWidget(etichetta("Label1", QStringLiteral("Bil/Banco:")), 1, 2);
    info->addWidget(numero_, 1, 3);
    info->addWidget(nomeBanco_, 1, 4);
    radice_->addLayout(info);
}

// Adds the lower part of the window beneath whatever radice_ holds by then, so widgets meant to
// appear above it must be added first. The caller chooses the precision of the timers.
void FinestraLink::completa(Qt::TimerType tipoTimer)
{
    mess_ = new QLabel(this);
    mess_->setObjectName(QStringLiteral("MESS"));
    mess_->setAlignment(Qt::AlignCenter);
    // End words longer than the window wrap instead of losing both edges.
    mess_->setWordWrap(true);
    // The text's own width is ignored, so a long message does not push the window wider.
    mess_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont f = mess_->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    mess_->setFont(f);
    radice_->addWidget(mess_);

    picSfondo_ = new QWidget(this);
    picSfondo_->setObjectName(QStringLiteral("picSfondo"));
    picSfondo_->setFixedHeight(24);
    // A plain child of the background, outside any layout, so no layout resizes it.
    picProgBar_ = new QWidget(picSfondo_);
    picProgBar_->setObjectName(QStringLiteral("picProgBar"));
    radice_->addWidget(picSfondo_);
    radice_->addStretch(1);

    auto* comandi = new QHBoxLayout;
    auto comando = [this, comandi](const char* nome, const char* testo) {
        auto* b = new QPushButton(QLatin1String(testo), this);
        b->setObjectName(QLatin1String(nome));
        b->setMinimumHeight(36);
        comandi->addWidget(b);
        return b;
    };
    btStop_ = comando("BT_STOP", "Interrompi");
    btLog_ = comando("BT_LOG", "Apri file log");
    btDel_ = comando("BT_DEL", "Cancella log");
    btExit_ = comando("BT_EXIT", "Chiudi");
    connect(btDel_, &QPushButton::clicked, this, [] { cancellaLog(); });
    // Goes through closeEvent(), so this button too has no effect on the window during a run.
    connect(btExit_, &QPushButton::clicked, this, &QWidget::close);
    radice_->addLayout(comandi);

    for (QTimer*& t : timer_) {
        t = new QTimer(this);
        // The timers fire once per start, so a repeated step has to start its timer again.
        t->setSingleShot(true);
        t->setTimerType(tipoTimer);
    }
}

FinestraLink::~FinestraLink()
{
    // Stopped before the child widgets are destroyed, so none can fire on a window half taken
    // down. The null test covers a window on which completa() was not called.
    for (QTimer* t : timer_)
        if (t)
            t->stop();
}

// Colours the window, the given panels and the labels found at any depth. Labels created
// afterwards are not covered, and a colour set earlier with coloraTesto() on a label is
// overwritten.
void FinestraLink::colora(int32_t sfondo, std::initializer_list<QWidget*> pannelli)
{
    coloraRuolo(this, QPalette::Window, coloreVb(sfondo));
    for (QWidget* p : pannelli)
        coloraRuolo(p, QPalette::Window, coloreVb(sfondo));
    for (QLabel* l : findChildren<QLabel*>())
        coloraRuolo(l, QPalette::WindowText,
                    coloreVb(l->property("didascalia").toBool() ? Colori.Colore02 : Colori.Colore05));
}

void FinestraLink::coloraTesto(QWidget* w, int32_t rgb) { coloraRuolo(w, QPalette::WindowText, coloreVb(rgb)); }

void FinestraLink::nuovaBarra()
{
    // The assignment destroys the previous bar, so each call starts with a new one on the same
    // background.
    barra_ = std::make_unique<CProgBar>();
    barra_->ClosePB(picSfondo_);
}

// Copies the current counter's record into DatiBanco. If the table is not open or the record is
// missing, DatiBanco keeps its earlier content; database errors are left to the caller.
void FinestraLink::CARICA_BANCO()
{
    db::Cursor* banchi = Archivio.BANCHI.get();
    if (!banchi || !banchi->seek(StatoProgramma.BANCO))
        return;
    DatiBanco.IdBanco = static_cast<int16_t>(banchi->number(QStringLiteral("IdBanco")));
    DatiBanco.Descrizione = banchi->text(QStringLiteral("Descrizione"));
    for (int i = 1; i <= 8; ++i) {
        // The arrays are indexed from 1 like the columns, so element 0 is not filled here.
        DatiBanco.NomeOP[static_cast<size_t>(i)] = banchi->text(colonna("NomeOP", i));
        DatiBanco.IDBIL[static_cast<size_t>(i)] = static_cast<int16_t>(banchi->number(colonna("IDBIL", i)));
    }
    for (int i = 1; i <= 12; ++i)
        DatiBanco.Tara[static_cast<size_t>(i)] = static_cast<float>(banchi->real(colonna("Tara", i)));
    DatiBanco.FLGTUTTE = static_cast<int16_t>(banchi->number(QStringLiteral("FLGTUTTE")));
}

// Shows a button for each of the counter's first four scales that exists. False means a database
// error; a counter without scales still returns true.
bool FinestraLink::caricaBilanceBanco()
{
    for (size_t i = 0; i < selBil_.size(); ++i) {
        // All buttons are hidden before any reading, so an error cannot leave those of another
        // counter on screen. mostrato_ keeps the choice separately, since isVisible() stays false
        // until the window itself is shown.
        selBil_[i]->hide();
        mostrato_[i] = false;
    }
    try {
        CARICA_BANCO();
        db::Cursor* bilance = Archivio.BILANCE.get();
        if (bilance && bilance->recordCount() > 0) {
            for (int i = 1; i <= 4; ++i) {
                const int16_t id = DatiBanco.IDBIL[static_cast<size_t>(i)];
                // Slot 0 or a scale missing from the table leaves its button hidden. Slots map to
                // buttons one place lower: IDBIL[1] belongs to button 0.
                if (id == 0 || !bilance->seek(id))
                    continue;
                QPushButton* b = selBil_[static_cast<size_t>(i - 1)];
                b->setText(QString::number(id));
                b->setProperty("tag", modelloBilancia(bilance->number(QStringLiteral("Modello"))));
                b->show();
                mostrato_[static_cast<size_t>(i - 1)] = true;
            }
        }
    } catch (const db::Error& e) {
        SCRIVI_LOG_TX(QStringLiteral("ERRORE"), e.testo());
        return false;
    }
    return true;
}

void FinestraLink::mostraNomeBanco()
{
    try {
        QString descrizione = QStringLiteral(" ");
        if (Archivio.BANCHI && Archivio.BANCHI->seek(StatoProgramma.BANCO))
            descrizione = Archivio.BANCHI->text(QStringLiteral("Descrizione"));
        nomeBanco_->setText(descrizione);
    } catch (const db::Error& e) {
        SCRIVI_LOG_TX(QStringLiteral("ERRORE"), e.testo());
    }
}

void FinestraLink::caricaScalaCorrente()
{
    // Runs before the labels are filled, as they show what Connessione and BilanciaCorrente hold
    // afterwards.
    scalaCaricata_ = SET_INFO(StatoProgramma.ATTUALEDB, StatoProgramma.BANCO, Operatore.Nome);
    ip_->setText(Connessione.IP);
    porta_->setText(Connessione.Porta);
    numero_->setText(QString::number(BilanciaCorrente.ID));
    const QString modello = modelloBilancia(BilanciaCorrente.Modello);
    if (!modello.isEmpty())
        modbil_->setText(modello);
}

// Makes the given scale the current one. False means it was not found or could not be read, and
// then nothing has changed; true does not vouch for SET_INFO, whose result is kept in
// scalaCaricata_.
bool FinestraLink::selezionaBilancia(int16_t id)
{
    // The record is read into locals first, so an error halfway cannot leave the shared state with
    // one scale's address and another's port.
    QString ip, porta;
    int modello = 0;
    try {
        db::Cursor* bilance = Archivio.BILANCE.get();
        if (!bilance || bilance->recordCount() == 0 || !bilance->seek(id))
            return false;
        ip = bilance->text(QStringLiteral("IP"));
        porta = QString::number(bilance->number(QStringLiteral("Porta")));
        modello = static_cast<int>(bilance->number(QStringLiteral("Modello")));
    } catch (const db::Error& e) {
        SCRIVI_LOG_TX(QStringLiteral("ERRORE"), e.testo());
        return false;
    }
    Connessione.IP = ip;
    Connessione.Porta = porta;
    richiesta_.Tipo = TIPO_INTERATTIVO;
    richiesta_.IdBilDest = id;
    ip_->setText(ip);
    porta_->setText(porta);
    numero_->setText(QString::number(id));
    modbil_->setText(modelloBilancia(modello));
    StatoProgramma.ATTUALEBIL = id;
    // The choice is also written to the settings, under the same name as the state field set just
    // above.
    SCRIVI_INI(QStringLiteral("ATTUALEBIL"), QString::number(id));
    scalaCaricata_ = SET_INFO(StatoProgramma.ATTUALEDB, StatoProgramma.BANCO, Operatore.Nome);
    return true;
}

void FinestraLink::comandiInCorsa(bool nascondiLog)
{
    // Noted before the buttons are hidden, because hiding the focused one makes Qt move the focus.
    // BT_STOP is left out since it disappears when the run ends.
    if (QWidget* f = focusWidget(); f && f != btStop_)
        fuocoPrimaCorsa_ = f;
    btStop_->show();
    if (nascondiLog) {
        btLog_->hide();
        btDel_->hide();
        btExit_->hide();
    }
}

void FinestraLink::comandiLiberi()
{
    btStop_->hide();
    btLog_->show();
    btDel_->show();
    btExit_->show();
}

// Acts on enabling only; comandiInCorsa() and comandiLiberi() change visibility, so a button needs
// both to be usable.
void FinestraLink::abilitaComandi(bool libero)
{
    for (QPushButton* b : selBil_)
        b->setEnabled(libero);
    btExit_->setEnabled(libero);
}

// Returns the focus to where it was before the run, or to the exit button if that widget is now
// hidden or disabled. Call it after chiudiCorsa(): earlier, inCorso() or the hidden buttons would
// defeat it.
void FinestraLink::fuocoDopoCorsa()
{
    const auto puo = [](const QWidget* w) { return w && w->isVisible() && w->isEnabled(); };
    if (inCorso())
        return;
    if (puo(fuocoPrimaCorsa_))
        fuocoPrimaCorsa_->setFocus(Qt::OtherFocusReason);
    else if (puo(btExit_))
        btExit_->setFocus(Qt::OtherFocusReason);
}

// Ends a run and shows its closing message. The timers stop first, so no pending step starts once
// the run is marked as over and its job released. Focus is not restored here.
void FinestraLink::chiudiCorsa(const QString& testo)
{
    for (QTimer* t : timer_)
        t->stop();
    corsa_ = false;
    job_.reset();
    ++corseFinite_;
    mess_->setText(testo);
    comandiLiberi();
}

// Logs the error, then closes the bar and the connection. The run itself is not ended: timers, job
// and buttons stay as they are until chiudiCorsa().
void FinestraLink::tracciaErrore(const QString& descrizione)
{
    SCRIVI_LOG_TX(QStringLiteral("ERRORE"), descrizione);
    // No bar exists until nuovaBarra() has been called, and an error can come before that.
    if (barra_)
        barra_->ClosePB(picSfondo_);
    CHIUDE_CONNESSIONE();
}

void FinestraLink::apriLog(const ApriFile& apri)
{
    const QString percorso = inProgramFolder(NOME_LOG_TX());
    if (!QFileInfo::exists(percorso)) {
        // Nothing traced yet: say so rather than seem to ignore the click.
        MsgBox(QStringLiteral("Il file di log non esiste ancora:\n") + QDir::toNativeSeparators(percorso), vbOKOnly,
               QStringLiteral("AVVISO"), 1);
        return;
    }
    // A caller may supply its own way to open the file; an empty function falls back to APRI_FILE.
    if (apri)
        apri(percorso);
    else
        APRI_FILE(percorso);
}

void FinestraLink::cancellaLog()
{
    if (MsgBox(QStringLiteral("Confermi?"), vbYesNo, QStringLiteral("QZ"), 3) != vbYes)
        return;
    QFile file(inProgramFolder(NOME_LOG_TX()));
    // A missing file and a file that cannot be removed get separate messages; only the second has
    // a system reason to show.
    if (!file.exists()) {
        MOSTRA_ERRORE(QStringLiteral("File non trovato"));
        return;
    }
    if (!file.remove())
        MOSTRA_ERRORE(QStringLiteral("Impossibile cancellare il file"), motivoFile(file));
}

void FinestraLink::closeEvent(QCloseEvent* e)
{
    // The run owns the link and the queues until it has stopped.
    if (inCorso()) {
        // An ignored close event leaves the window open, whether it came from the title bar or
        // from BT_EXIT.
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void FinestraLink::reject()
{
    // Escape reaches a QDialog through reject() without a close event, so the same guard is needed
    // here.
    if (inCorso())
        return;
    QDialog::reject();
}

} // namespace qz
