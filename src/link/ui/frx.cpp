#include "frx.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "ask.h"
#include "cprogbar.h"
#include "database.h"
#include "db.h"
#include "ini.h"
#include "link.h"
#include "log.h"
#include "paths.h"
#include "ricezione.h"
#include "set_info.h"
#include "state.h"

namespace qz {

namespace {

const QString kLogTx = QStringLiteral("LOG_TX.TXT");
const QString kAttendere = QStringLiteral("Attendere connessione...");
const QString kConnessione = QStringLiteral("Connessione alla bilancia in corso...");
const QString kRicezione = QStringLiteral("Ricezione in corso...");
const QString kNonConnesso = QStringLiteral("Impossibile connettersi alla bilancia");
const QString kTerminata = QStringLiteral("Ricezione terminata. Record ricevuti n. ");
const QString kOccupato = QStringLiteral("Collegamento occupato da un'altra operazione!");
const QString kOffline = QStringLiteral("La bilancia ha l'indirizzo 127.0.0.1 (non in linea):"
                                        "\r\nnon c'e' nulla da ricevere!");

FRX::ApriFile& apriLogFn()
{
    static FRX::ApriFile f;
    return f;
}

QColor colore(int32_t rgb) { return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF); }

void colora(QWidget* w, QPalette::ColorRole ruolo, int32_t rgb)
{
    QPalette p = w->palette();
    p.setColor(ruolo, colore(rgb));
    w->setPalette(p);
}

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

QString colonna(const char* nome, int n)
{
    return QLatin1String(nome) + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

bool chiedi(const QString& testo) { return MsgBox(testo, vbYesNo, QStringLiteral("QZ"), 1) == vbYes; }

} // namespace

void FRX::setApriLog(ApriFile apri) { apriLogFn() = std::move(apri); }

void FRX::apri(QWidget* proprietario)
{
    FRX w(proprietario);
    w.exec();
}

FRX::FRX(QWidget* proprietario)
    : QDialog(proprietario, Qt::Dialog | Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FRX"));
    setModal(true);
    setFixedSize(12000 / 15, 9000 / 15);
    setAutoFillBackground(true);

    auto* radice = new QVBoxLayout(this);

    auto* rigaBil = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        auto* b = new QPushButton(this);
        b->setObjectName(QStringLiteral("SelBil%1").arg(i));
        b->setMinimumHeight(40);
        connect(b, &QPushButton::clicked, this, [this, i] { clickBilancia(i); });
        selBil_[static_cast<size_t>(i)] = b;
        rigaBil->addWidget(b);
    }
    radice->addLayout(rigaBil);

    auto* info = new QGridLayout;
    auto etichetta = [this](const char* nome, const QString& testo) {
        auto* l = new QLabel(testo, this);
        l->setObjectName(QLatin1String(nome));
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
    radice->addLayout(info);

    // The kind panel and the totals panel share one place.
    auto* pannelli = new QGridLayout;
    auto pannello = [this](const char* nome) {
        auto* p = new QWidget(this);
        p->setObjectName(QLatin1String(nome));
        p->setAutoFillBackground(true);
        auto* g = new QGridLayout(p);
        auto* l = new QLabel(QStringLiteral("Scegli cosa ricevere:"), p);
        l->setProperty("didascalia", true);
        g->addWidget(l, 0, 0, 1, 5);
        return p;
    };
    box_ = pannello("BOX");
    const char* testi[5] = {"PLU", "Ricette", "Lotti", "Val. Nutrizionali", "Dati Bilancia"};
    for (int k = 0; k < 5; ++k) {
        auto* b = new QPushButton(QLatin1String(testi[k]), box_);
        b->setObjectName(QStringLiteral("BT_SCELTA%1").arg(k));
        b->setMinimumHeight(36);
        connect(b, &QPushButton::clicked, this, [this, k] { clickScelta(k); });
        scelta_[static_cast<size_t>(k)] = b;
        static_cast<QGridLayout*>(box_->layout())->addWidget(b, 1, k);
    }
    boxTot_ = pannello("BOXTOT");
    const char* testiTot[4] = {"Parziali Banco", "Totali Banco con Azzeramento",
                               "Totali Operatori con Azzeramento", "Parziali Operatori"};
    for (int k = 0; k < 4; ++k) {
        auto* b = new QPushButton(QLatin1String(testiTot[k]), boxTot_);
        b->setObjectName(QStringLiteral("BT_TOT%1").arg(k));
        b->setMinimumHeight(36);
        connect(b, &QPushButton::clicked, this, [this, k] { clickTotali(k); });
        tot_[static_cast<size_t>(k)] = b;
        static_cast<QGridLayout*>(boxTot_->layout())->addWidget(b, 1 + k / 2, k % 2);
    }
    pannelli->addWidget(box_, 0, 0);
    pannelli->addWidget(boxTot_, 0, 0);
    radice->addLayout(pannelli);

    mess_ = valore("MESS");
    mess_->setAlignment(Qt::AlignCenter);
    QFont f = mess_->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    mess_->setFont(f);
    radice->addWidget(mess_);

    picSfondo_ = new QWidget(this);
    picSfondo_->setObjectName(QStringLiteral("picSfondo"));
    picSfondo_->setFixedHeight(24);
    picProgBar_ = new QWidget(picSfondo_);
    picProgBar_->setObjectName(QStringLiteral("picProgBar"));
    radice->addWidget(picSfondo_);
    radice->addStretch(1);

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
    // Looked at before each item: the item in progress is finished.
    connect(btStop_, &QPushButton::clicked, this, [this] { stop_ = true; });
    connect(btLog_, &QPushButton::clicked, this, &FRX::apriLog);
    connect(btDel_, &QPushButton::clicked, this, &FRX::cancellaLog);
    connect(btExit_, &QPushButton::clicked, this, &QWidget::close);
    radice->addLayout(comandi);

    for (size_t i = 0; i < timer_.size(); ++i) {
        auto* t = new QTimer(this);
        t->setSingleShot(true);
        timer_[i] = t;
    }
    connect(timer_[0], &QTimer::timeout, this, &FRX::timer1);
    connect(timer_[1], &QTimer::timeout, this, &FRX::timer2);
    connect(timer_[2], &QTimer::timeout, this, &FRX::timer3);
    connect(timer_[3], &QTimer::timeout, this, &FRX::timer5);

    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        QRect r = frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }

    carica();
}

FRX::~FRX()
{
    for (QTimer* t : timer_)
        t->stop();
}

void FRX::carica()
{
    // 1. Colours, and a new progress bar, hidden.
    colora(this, QPalette::Window, Colori.Colore12);
    colora(box_, QPalette::Window, Colori.Colore12);
    colora(boxTot_, QPalette::Window, Colori.Colore12);
    for (QLabel* l : findChildren<QLabel*>())
        colora(l, QPalette::WindowText, l->property("didascalia").toBool() ? Colori.Colore02 : Colori.Colore05);
    Progresso.Barra = std::make_shared<CProgBar>();
    Progresso.Barra->ClosePB(picSfondo_);

    // 2-4. The counter and its first four scales.
    for (QPushButton* b : selBil_)
        b->hide();
    try {
        CARICA_BANCO();
        db::Cursor* bilance = Archivio.BILANCE.get();
        if (bilance && bilance->recordCount() > 0) {
            for (int k = 1; k <= 4; ++k) {
                const int16_t id = DatiBanco.IDBIL[static_cast<size_t>(k)];
                if (id == 0 || !bilance->seek(id))
                    continue;
                QPushButton* b = selBil_[static_cast<size_t>(k - 1)];
                b->setText(QString::number(id));
                b->setProperty("tag", modelloBilancia(bilance->number(QStringLiteral("Modello"))));
                b->show();
            }
        }
        QString descrizione = QStringLiteral(" ");
        if (Archivio.BANCHI && Archivio.BANCHI->seek(StatoProgramma.BANCO))
            descrizione = Archivio.BANCHI->text(QStringLiteral("Descrizione"));
        nomeBanco_->setText(descrizione);
    } catch (const db::Error& e) {
        SCRIVI_LOG_TX(QStringLiteral("ERRORE"), e.testo());
    }

    // 5. The current scale; while another job holds the link its address
    // must not change under it, so the scale is loaded when a run starts.
    scalaRinviata_ = linkAltrui();
    if (!scalaRinviata_)
        caricaScala();

    // 6-7. Programming or totals.
    totali_ = Richiesta.Tipo != TIPO_INTERATTIVO;
    if (totali_) {
        setWindowTitle(QStringLiteral("RICEZIONE TOTALI"));
        box_->hide();
        boxTot_->show();
    } else {
        setWindowTitle(QStringLiteral("RICEZIONE PROGRAMMAZIONI"));
        boxTot_->hide();
        box_->show();
    }
    mess_->setText(scalaRinviata_ ? kOccupato : QStringLiteral(" "));
    btStop_->hide();
    btLog_->show();
    btDel_->show();
    btExit_->show();
    statoPulsanti();
}

bool FRX::linkAltrui() const { return !job_ && ScaleLink::corrente().occupato(); }

void FRX::caricaScala()
{
    scalaRinviata_ = false;
    scalaCaricata_ = SET_INFO(StatoProgramma.ATTUALEDB, StatoProgramma.BANCO, Operatore.Nome);
    ip_->setText(Connessione.IP);
    porta_->setText(Connessione.Porta);
    numero_->setText(QString::number(BilanciaCorrente.ID));
    const QString modello = modelloBilancia(BilanciaCorrente.Modello);
    if (!modello.isEmpty())
        modbil_->setText(modello);
}

bool FRX::prenotaLink()
{
    job_ = std::make_unique<LinkJob>();
    if (!job_->ok()) {
        job_.reset();
        MsgBox(kOccupato, vbOKOnly, QStringLiteral("AVVISO"), 1);
        return false;
    }
    // The link is ours now: a scale whose loading waited for it is loaded.
    if (scalaRinviata_) {
        caricaScala();
        mess_->setText(QStringLiteral(" "));
    }
    return true;
}

void FRX::CARICA_BANCO()
{
    db::Cursor* banchi = Archivio.BANCHI.get();
    if (!banchi || !banchi->seek(StatoProgramma.BANCO))
        return;
    DatiBanco.IdBanco = static_cast<int16_t>(banchi->number(QStringLiteral("IdBanco")));
    DatiBanco.Descrizione = banchi->text(QStringLiteral("Descrizione"));
    for (int i = 1; i <= 8; ++i) {
        DatiBanco.NomeOP[static_cast<size_t>(i)] = banchi->text(colonna("NomeOP", i));
        DatiBanco.IDBIL[static_cast<size_t>(i)] = static_cast<int16_t>(banchi->number(colonna("IDBIL", i)));
    }
    for (int i = 1; i <= 12; ++i)
        DatiBanco.Tara[static_cast<size_t>(i)] = static_cast<float>(banchi->real(colonna("Tara", i)));
    DatiBanco.FLGTUTTE = static_cast<int16_t>(banchi->number(QStringLiteral("FLGTUTTE")));
}

void FRX::clickBilancia(int k)
{
    if (corsa_)
        return;
    // Another job's address stays as it is until that job has finished.
    if (linkAltrui()) {
        MsgBox(kOccupato, vbOKOnly, QStringLiteral("AVVISO"), 1);
        return;
    }
    const int16_t id = DatiBanco.IDBIL[static_cast<size_t>(k + 1)];
    QString ip, porta;
    try {
        db::Cursor* bilance = Archivio.BILANCE.get();
        if (!bilance || bilance->recordCount() == 0 || !bilance->seek(id))
            return;
        ip = bilance->text(QStringLiteral("IP"));
        porta = QString::number(bilance->number(QStringLiteral("Porta")));
    } catch (const db::Error& e) {
        SCRIVI_LOG_TX(QStringLiteral("ERRORE"), e.testo());
        return;
    }
    Connessione.IP = ip;
    Connessione.Porta = porta;
    Richiesta.Tipo = TIPO_INTERATTIVO;
    Richiesta.IdBilDest = id;
    ip_->setText(ip);
    porta_->setText(porta);
    numero_->setText(QString::number(id));
    modbil_->setText(selBil_[static_cast<size_t>(k)]->property("tag").toString());
    StatoProgramma.ATTUALEBIL = id;
    SCRIVI_INI(QStringLiteral("ATTUALEBIL"), QString::number(id));
    scalaCaricata_ = SET_INFO(StatoProgramma.ATTUALEDB, StatoProgramma.BANCO, Operatore.Nome);
}

bool FRX::rifiutaOffline()
{
    // Made-up "OK" answers would be stored as data: nothing is read offline.
    if (!IP_OFFLINE(Connessione.IP))
        return false;
    MsgBox(kOffline, vbOKOnly, QStringLiteral("AVVISO"), 1);
    return true;
}

void FRX::clickScelta(int k)
{
    if (corsa_ || k < 0 || k > 4 || !prenotaLink())
        return;
    if (rifiutaOffline()) {
        job_.reset();
        return;
    }
    static const int16_t tipi[5] = {TIPO_PLU, TIPO_RICETTE, TIPO_LOTTI, TIPO_NUTRIZIONALI, TIPO_DATI_BILANCIA};
    static const char* didascalie[5] = {"RICEVO : PLU", "RICEVO : RICETTE", "RICEVO : LOTTI",
                                        "RICEVO : NUTRIZIONALI", "RICEVO : DATI BILANCIA"};
    Richiesta.Tipo = tipi[k];
    if (k <= 3)
        Richiesta.Selezione = SEL_TUTTI;
    box_->hide();
    avviaCorsa(QLatin1String(didascalie[k]));
    SCRIVI_LOG_OPERAZIONI(windowTitle());
}

void FRX::clickTotali(int k)
{
    if (corsa_ || k < 0 || k > 3 || !prenotaLink())
        return;
    if (rifiutaOffline() || !confermaTotali(k)) {
        job_.reset();
        return;
    }
    static const char* didascalie[4] = {"RICEVO : PARZIALI BANCO", "RICEVO : TOTALI BANCO",
                                        "RICEVO : TOTALI OPERATORI", "RICEVO : PARZIALI OPERATORI"};
    Richiesta.IdBilDest = static_cast<int16_t>(numero_->text().toInt());
    Richiesta.Tipo = static_cast<int16_t>(TIPO_PARZIALI_BANCO + k);
    avviaCorsa(QLatin1String(didascalie[k]));
}

bool FRX::confermaTotali(int k)
{
    switch (k) {
    case 0:
    case 3: return chiedi(QStringLiteral("Procedo?"));
    case 1:
    case 2: {
        const QString chi = k == 1 ? QStringLiteral("I totali del banco saranno azzerati!")
                                   : QStringLiteral("I totali operatori saranno azzerati!");
        return chiedi(QStringLiteral("ATTENZIONE:\r\n") + chi + QStringLiteral("\r\nProcedo?"))
               && chiedi(QStringLiteral("ATTENZIONE:\r\nSeconda conferma!\r\nProcedo?"));
    }
    default: return false;
    }
}

void FRX::avviaCorsa(const QString& didascalia)
{
    tipoCorsa_ = Richiesta.Tipo;
    btStop_->show();
    btLog_->hide();
    btDel_->hide();
    btExit_->hide();
    mess_->setText(kAttendere);
    ricevuti_ = 0;
    setWindowTitle(didascalia);
    stop_ = false;
    corsa_ = true;
    statoPulsanti();
    timer_[0]->start(passoMs_);
}

void FRX::timer1()
{
    timer_[0]->stop();
    try {
        SVUOTA_MESSAGGI();
    } catch (const db::Error& e) {
        errorePasso(e.testo());
        return;
    }
    mess_->setText(kConnessione);
    timer_[1]->start(passoMs_);
}

void FRX::timer2()
{
    timer_[1]->stop();
    // Without a loaded scale the address in Connessione belongs to no one.
    if (scalaCaricata_) {
        CHIUDE_CONNESSIONE();
        APRE_CONNESSIONE();
    }
    if (!scalaCaricata_ || Connessione.NumErrore < 0) {
        fineCorsa(kNonConnesso);
        return;
    }
    mess_->setText(kRicezione);
    Progresso.Contatore = 0;
    const int massimo = MASSIMO_AVANZAMENTO(tipoCorsa_);
    if (massimo > 0)
        Progresso.Barra->InitProgBar(picSfondo_, picProgBar_, massimo);
    timer_[2]->start(passoMs_);
}

void FRX::timer3()
{
    timer_[2]->stop();
    auto passo = [this](int) {
        ++Progresso.Contatore;
        Progresso.Barra->setValue(Progresso.Contatore);
        Progresso.Barra->Aggiorna(picSfondo_, picProgBar_);
        QCoreApplication::processEvents();
    };
    auto eventi = [] { QCoreApplication::processEvents(); };
    try {
        CICLO_RICEZIONE(tipoCorsa_, stop_, ricevuti_, passo, eventi);
    } catch (const db::Error& e) {
        errorePasso(e.testo());
        return;
    }
    timer_[3]->start(passoMs_);
}

void FRX::timer5()
{
    timer_[3]->stop();
    Progresso.Barra->ClosePB(picSfondo_);
    CHIUDE_CONNESSIONE();
    fineCorsa(kTerminata + QString::number(ricevuti_));
}

void FRX::errorePasso(const QString& descrizione)
{
    // What was stored before the failure stays; the window goes back to idle.
    SCRIVI_LOG_TX(QStringLiteral("ERRORE"), descrizione);
    if (Progresso.Barra)
        Progresso.Barra->ClosePB(picSfondo_);
    CHIUDE_CONNESSIONE();
    fineCorsa(QStringLiteral("Ricezione interrotta per errore. Record ricevuti n. ") + QString::number(ricevuti_));
}

void FRX::fineCorsa(const QString& testo)
{
    for (QTimer* t : timer_)
        t->stop();
    corsa_ = false;
    job_.reset();
    ++corseFinite_;
    mess_->setText(testo);
    btStop_->hide();
    btLog_->show();
    btDel_->show();
    btExit_->show();
    // The totals panel stays in front of the kind panel.
    if (!totali_)
        box_->show();
    statoPulsanti();
    emit corsaTerminata();
}

void FRX::statoPulsanti()
{
    const bool libero = !corsa_;
    for (QPushButton* b : selBil_)
        b->setEnabled(libero);
    for (QPushButton* b : scelta_)
        b->setEnabled(libero);
    for (QPushButton* b : tot_)
        b->setEnabled(libero);
    btExit_->setEnabled(libero);
}

void FRX::apriLog()
{
    const QString percorso = inProgramFolder(kLogTx);
    if (!QFileInfo::exists(percorso))
        return;
    if (apriLogFn())
        apriLogFn()(percorso);
    else
        QDesktopServices::openUrl(QUrl::fromLocalFile(percorso));
}

void FRX::cancellaLog()
{
    if (MsgBox(QStringLiteral("Confermi?"), vbYesNo, QStringLiteral("QZ"), 3) != vbYes)
        return;
    QFile file(inProgramFolder(kLogTx));
    if (!file.exists()) {
        SCRIVI_LOG_TX(QStringLiteral("ERRORE"), QStringLiteral("File non trovato"));
        return;
    }
    if (!file.remove())
        SCRIVI_LOG_TX(QStringLiteral("ERRORE"), QStringLiteral("Impossibile cancellare il file: ") + file.errorString());
}

void FRX::closeEvent(QCloseEvent* e)
{
    // The run owns the link and the queues until it has stopped.
    if (corsa_) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}

void FRX::reject()
{
    if (corsa_)
        return;
    QDialog::reject();
}

} // namespace qz
