// The recipe, nutrition and traceability editors opened from the main
// window's menu on an X display and driven with the mouse and the keys: a
// double click in their list, "Salva" while the code box waits for Enter, a
// paste into a row, a change of counter under the open editors and the
// description of a new record.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>
#include <functional>

#include "banchi.h"
#include "database.h"
#include "db.h"
#include "f_ricette.h"
#include "f_schede.h"
#include "helper_xwin.h"
#include "menuprincipale.h"
#include "ricetta.h"
#include "state.h"

using qz::Finestra;

namespace {

// One editor through what the three share.
struct Editore {
    const char* nome;
    Finestra finestra;
    const char* voce;       // its menu item
    const char* prefisso;   // its per-counter table
    const char* chiave;
    const char* cosa;       // how its messages name a record
};

const Editore kEditori[] = {
    {"ricette", Finestra::F_RICETTE, "MnPLU1", "RICETTE_", "IdRicetta", "la ricetta"},
    {"tracciabilita", Finestra::F_TRACCIABILITA, "MnPLU2", "TRACCIABILITA_", "Id", "la scheda"},
    {"nutrizionali", Finestra::F_NUTRIZIONALI, "MnPLU3", "NUTRIZIONALI_", "Id", "la scheda"},
};

qz::F_RICETTE* ricette(QWidget* w) { return qobject_cast<qz::F_RICETTE*>(w); }
qz::F_SCHEDA* scheda(QWidget* w) { return qobject_cast<qz::F_SCHEDA*>(w); }

QLineEdit* codice(QWidget* w) { return ricette(w) ? ricette(w)->TXT(0) : scheda(w)->TXT(0); }
QLineEdit* descrizione(QWidget* w) { return ricette(w) ? ricette(w)->TXT(51) : scheda(w)->TXT(1); }
QPushButton* bt(QWidget* w, int i) { return ricette(w) ? ricette(w)->BT(i) : scheda(w)->BT(i); }
QStatusBar* stato(QWidget* w) { return ricette(w) ? ricette(w)->StatusBar1() : scheda(w)->StatusBar1(); }
bool mostrata(QWidget* w)
{
    return ricette(w) ? ricette(w)->stato() == qz::F_RICETTE::Mostrata
                      : scheda(w)->stato() == qz::F_SCHEDA::Mostrata;
}
QAbstractItemView* lista(QWidget* w)
{
    if (ricette(w))
        return ricette(w)->LISTA();
    return scheda(w)->LISTA();
}
int righeLista(QWidget* w)
{
    if (auto* t = qobject_cast<QTreeWidget*>(lista(w)))
        return t->topLevelItemCount();
    if (auto* l = qobject_cast<QListWidget*>(lista(w)))
        return l->count();
    return -1;
}
// Where row `riga` of the open list shows.
QRect rigaLista(QWidget* w, int riga)
{
    if (auto* t = qobject_cast<QTreeWidget*>(lista(w)))
        return t->visualItemRect(t->topLevelItem(riga));
    auto* l = qobject_cast<QListWidget*>(lista(w));
    return l->visualItemRect(l->item(riga));
}

QString tabella(const Editore& e, int banco) { return QString::fromLatin1(e.prefisso) + qz::suffissoBanco(banco); }

void esegui(const QString& sql, const QVariantList& p = {}) { qz::Archivio.DB->execute(sql, p); }

int righe(const Editore& e, int banco = 1)
{
    return qz::Archivio.DB->scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(tabella(e, banco))).toInt();
}

QVariant colonna(const Editore& e, int id, const char* col)
{
    return qz::Archivio.DB->scalar(
        QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?").arg(QLatin1String(col), tabella(e, 1), QLatin1String(e.chiave)),
        {id});
}

// Record `id` of the current counter, described (and its first row) as testo.
void inserisci(const Editore& e, int id, const QString& testo)
{
    if (e.finestra == Finestra::F_RICETTE) {
        qz::ricette::RicettaT r;
        qz::ricette::puliscicelle(r);
        r.IdRicetta = static_cast<int16_t>(id);
        r.Descrizione = testo;
        qz::ricette::salvaRicetta(r, true, 0);
        return;
    }
    esegui(QStringLiteral("INSERT INTO %1 (Id, Descrizione, D1) VALUES (?, ?, ?)")
               .arg(tabella(e, qz::StatoProgramma.BANCO)),
           {id, testo, testo});
}

// Runs azione; every message box it shows is read and closed with its
// first button. The texts of the boxes, in order.
QStringList messaggi(const std::function<void()>& azione)
{
    QStringList testi;
    const auto chiudi = [&testi](QWidget* m) {
        testi << xwin::testoModale(m);
        QAbstractButton* primo = nullptr;
        for (QAbstractButton* b : m->findChildren<QAbstractButton*>())
            if (b->isVisible() && !primo)
                primo = b;
        if (primo)
            xwin::clic(primo);
        else
            m->close();
    };
    xwin::conModali(azione, {chiudi, chiudi, chiudi});
    return testi;
}

// A screenshot of the window as painted now, beside the others.
void fotografa(QWidget* w, const QString& nome)
{
    const QString cartella = qEnvironmentVariable("QZ_SCREENSHOT_DIR");
    if (cartella.isEmpty())
        return;
    QDir().mkpath(cartella);
    xwin::attendiDisegno(w);
    xwin::cattura(w).save(cartella + u'/' + nome + QStringLiteral(".png"));
}

void tasti(QWidget* w, const QString& testo)
{
    for (const QChar c : testo)
        QTest::keyClick(w->window()->windowHandle(), c.toLatin1());
    QCoreApplication::processEvents();
}

class Schede : public xwin::ConPrincipale<> {
protected:
    void SetUp() override
    {
        qz::Setting.FLG_OBBLIGA_SAVE = false;
        for (const Editore& e : kEditori)
            esegui(QStringLiteral("DELETE FROM %1").arg(tabella(e, 1)));
    }
    void TearDown() override
    {
        if (qz::StatoProgramma.BANCO != 1) {
            EXPECT_TRUE(qz::BANCHI::CAMBIA_BANCO(1));
        }
        xwin::ConPrincipale<>::TearDown();
    }
    // Opens the editor from the menu, waiting for its code box.
    QWidget* apri(const Editore& e)
    {
        xwin::clicMenu(principale, e.voce);
        QWidget* w = nullptr;
        EXPECT_TRUE(qztest::attendiFinche([&] {
            w = principale->finestra(e.finestra);
            return w && w->isVisible() && w->focusWidget() == codice(w);
        })) << e.nome;
        return w;
    }
    // Types the code in its box; Enter loads it, closing what it says.
    QStringList digita(QWidget* w, int numero, bool invio = true)
    {
        xwin::clic(codice(w));
        tasti(w, QString::number(numero));
        if (!invio)
            return {};
        return messaggi([&] { xwin::tasto(w, Qt::Key_Return); });
    }
};

// A double click on a row of the list opens that record; the list goes and
// the program goes on (the list is released after its own event).
TEST_F(Schede, DoubleClickOnAListRowOpensTheRecord)
{
    for (const Editore& e : kEditori) {
        SCOPED_TRACE(e.nome);
        inserisci(e, 7, QStringLiteral("Latte"));
        inserisci(e, 8, QStringLiteral("Pane"));
        QWidget* w = apri(e);
        ASSERT_TRUE(w);
        xwin::clic(bt(w, 4));
        ASSERT_TRUE(qztest::attendiFinche([&] { return lista(w) && lista(w)->isVisible() && righeLista(w) == 2; }));
        xwin::attendiDisegno(w);
        QWidget* top = w->window();
        QAbstractItemView* l = lista(w);
        const QPoint dove = l->viewport()->mapTo(top, rigaLista(w, 1).center());
        xwin::attiva(top);
        const QStringList detto =
            messaggi([&] { QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, {}, dove); });
        EXPECT_TRUE(detto.isEmpty()) << detto.join(" / ").toStdString();
        QTest::qWait(50);
        EXPECT_EQ(lista(w), nullptr);
        EXPECT_TRUE(mostrata(w));
        EXPECT_EQ(codice(w)->text(), QStringLiteral("8"));
        EXPECT_EQ(descrizione(w)->text(), QStringLiteral("Pane"));
        // The window still answers the mouse.
        xwin::clic(bt(w, 2));
        EXPECT_FALSE(mostrata(w));
        svuota();
    }
}

// "Salva" while the code box waits for Enter stores nothing and names the
// code to confirm; the boxes hidden meanwhile hold nothing of the record
// shown before.
TEST_F(Schede, SaveWhileTheCodeWaitsForEnterStoresNothing)
{
    struct Via {
        const char* nome;
        int pulsante;   // what leaves record 13: "Salva" or "Annulla"
    };
    const Via vie[] = {{"dopo Salva", 0}, {"dopo Annulla", 2}};
    for (const Editore& e : kEditori) {
        for (const Via& v : vie) {
            SCOPED_TRACE(std::string(e.nome) + " " + v.nome);
            SetUp();
            inserisci(e, 13, QStringLiteral("TREDICI"));
            QWidget* w = apri(e);
            ASSERT_TRUE(w);
            EXPECT_TRUE(digita(w, 13).isEmpty());
            ASSERT_TRUE(mostrata(w));
            EXPECT_EQ(descrizione(w)->text(), QStringLiteral("TREDICI"));
            EXPECT_TRUE(messaggi([&] { xwin::clic(bt(w, v.pulsante)); }).isEmpty());
            ASSERT_FALSE(mostrata(w));
            EXPECT_EQ(descrizione(w)->text(), QString());

            digita(w, 77, false);
            for (int pulsante : {0, 1}) {   // "Salva", "Salva && Duplica"
                const QStringList detto = messaggi([&] { xwin::clic(bt(w, pulsante)); });
                EXPECT_EQ(detto, QStringList{QStringLiteral("Confermare con INVIO %1 n. 77 prima di salvare!")
                                                 .arg(QLatin1String(e.cosa))})
                    << pulsante;
            }
            EXPECT_EQ(righe(e), 1);
            EXPECT_TRUE(colonna(e, 77, e.chiave).isNull());
            EXPECT_EQ(colonna(e, 13, "Descrizione").toString(), QStringLiteral("TREDICI"));
            // Confirmed with Enter, it is a new record of its own.
            EXPECT_EQ(messaggi([&] { xwin::tasto(w, Qt::Key_Return); }).size(), 1);
            EXPECT_TRUE(mostrata(w));
            EXPECT_EQ(descrizione(w)->text(), QString());
            svuota();
        }
    }
}

// A paste into a row stops at the row's width as typing does: 10 characters,
// 40 in the nutrition sheet's wide mode; what is saved is what is shown.
// The box has the focus and the clipboard holds the text to paste.
bool pronto(QWidget* box, const QString& testo)
{
    return qztest::attendiFinche([&] { return box->hasFocus() && QGuiApplication::clipboard()->text() == testo; });
}

TEST_F(Schede, PasteIntoARowStopsAtItsWidth)
{
    const QString incollato = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcdefghijklmnopqrstuvwxyz0123456789");
    ASSERT_EQ(incollato.size(), 72);
    for (const Editore& e : {kEditori[1], kEditori[2]}) {
        SCOPED_TRACE(e.nome);
        QWidget* w = apri(e);
        ASSERT_TRUE(w);
        qz::F_SCHEDA* s = scheda(w);
        EXPECT_EQ(digita(w, 5).size(), 1);   // "NUOVA SCHEDA!"
        ASSERT_TRUE(mostrata(w));
        QGuiApplication::clipboard()->setText(incollato);
        xwin::clic(s->TXT(41));
        // On a loaded machine the click's focus and the clipboard may lag.
        ASSERT_TRUE(pronto(s->TXT(41), incollato));
        QTest::keyClick(w->window()->windowHandle(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(s->TXT(41)->text(), incollato.left(10));
        // Into a row partly typed: only what is left of the width.
        xwin::clic(s->TXT(42));
        tasti(w, QStringLiteral("1234567"));
        QGuiApplication::clipboard()->setText(QStringLiteral("xyzxyz"));
        ASSERT_TRUE(pronto(s->TXT(42), QStringLiteral("xyzxyz")));
        QTest::keyClick(w->window()->windowHandle(), Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(s->TXT(42)->text(), QStringLiteral("1234567xyz"));
        if (s->nutrizione()) {
            xwin::clic(s->OPZ(1));
            QGuiApplication::clipboard()->setText(incollato);
            xwin::clic(s->TXT(43));
            ASSERT_TRUE(pronto(s->TXT(43), incollato));
            QTest::keyClick(w->window()->windowHandle(), Qt::Key_V, Qt::ControlModifier);
            EXPECT_EQ(s->TXT(43)->text(), incollato.left(40));
        }
        fotografa(w, QStringLiteral("schede_incolla_") + e.nome);
        const QStringList detto = messaggi([&] { xwin::clic(bt(w, 0)); });
        EXPECT_TRUE(detto.isEmpty()) << detto.join(" / ").toStdString();
        EXPECT_EQ(colonna(e, 5, "D1").toString(), incollato.left(10));
        EXPECT_EQ(colonna(e, 5, "D2").toString(), QStringLiteral("1234567xyz"));
        if (s->nutrizione()) {
            EXPECT_EQ(colonna(e, 5, "D3").toString(), incollato.left(40));
        }
        svuota();
    }
}

// A row of 15 characters stored earlier shows whole; it can be shortened
// but takes nothing more until it fits the width.
TEST_F(Schede, ALongerStoredRowShowsWholeAndOnlyShrinks)
{
    const Editore& e = kEditori[1];
    esegui(QStringLiteral("INSERT INTO %1 (Id, Descrizione, D1) VALUES (4, 'QUATTRO', '123456789012345')").arg(tabella(e, 1)));
    QWidget* w = apri(e);
    ASSERT_TRUE(w);
    qz::F_SCHEDA* s = scheda(w);
    EXPECT_TRUE(digita(w, 4).isEmpty());
    EXPECT_EQ(s->TXT(41)->text(), QStringLiteral("123456789012345"));
    xwin::clic(s->TXT(41));
    QTest::keyClick(w->window()->windowHandle(), Qt::Key_End);
    tasti(w, QStringLiteral("x"));
    EXPECT_EQ(s->TXT(41)->text(), QStringLiteral("123456789012345"));
    for (int i = 0; i < 6; ++i)
        QTest::keyClick(w->window()->windowHandle(), Qt::Key_Backspace);
    EXPECT_EQ(s->TXT(41)->text(), QStringLiteral("123456789"));
    tasti(w, QStringLiteral("xyz"));
    EXPECT_EQ(s->TXT(41)->text(), QStringLiteral("123456789x"));
}

// After a change of counter the editors count, and list, the current
// counter's records: on coming back to a window and at "Lista".
TEST_F(Schede, CountsAndListFollowTheCurrentCounter)
{
    if (qz::Archivio.DB->scalar("SELECT COUNT(*) FROM BANCHI WHERE IdBanco = 2").toInt() == 0) {
        esegui("INSERT INTO BANCHI (IdBanco, Descrizione, IDBIL01) VALUES (2, 'DUE', 2)");
        qz::CREA_TABELLE_BANCO(2);
        esegui("INSERT INTO BILANCE (ID, NBanco, Modello, Porta, IP) VALUES (2, 2, 1, 1001, '127.0.0.2')");
    }
    for (const Editore& e : kEditori) {
        inserisci(e, 1, QStringLiteral("UNO"));
        inserisci(e, 2, QStringLiteral("DUE"));
    }
    ASSERT_TRUE(qz::BANCHI::CAMBIA_BANCO(2));
    QList<QWidget*> finestre;
    for (const Editore& e : kEditori) {
        finestre << apri(e);
        ASSERT_TRUE(finestre.last());
        EXPECT_TRUE(stato(finestre.last())->currentMessage().endsWith(QStringLiteral("inserite : 0"))) << e.nome;
    }
    ASSERT_TRUE(qz::BANCHI::CAMBIA_BANCO(1));
    // The window in front: "Lista" at once.
    QWidget* davanti = finestre.last();
    ASSERT_EQ(principale->area()->activeSubWindow(), davanti->parentWidget());
    QStringList detto = messaggi([&] { xwin::clic(bt(davanti, 4)); });
    EXPECT_TRUE(detto.isEmpty()) << detto.join(" / ").toStdString();
    EXPECT_TRUE(qztest::attendiFinche([&] { return lista(davanti) && righeLista(davanti) == 2; }));
    EXPECT_TRUE(stato(davanti)->currentMessage().endsWith(QStringLiteral("inserite : 2")));
    // The others on coming back to them (their menu item brings them to
    // the front), before any button.
    for (int i = 0; i + 1 < finestre.size(); ++i) {
        SCOPED_TRACE(kEditori[i].nome);
        QWidget* w = finestre[i];
        xwin::clicMenu(principale, kEditori[i].voce);
        ASSERT_TRUE(qztest::attendiFinche([&] { return principale->area()->activeSubWindow() == w->parentWidget(); }));
        EXPECT_TRUE(stato(w)->currentMessage().endsWith(QStringLiteral("inserite : 2")))
            << stato(w)->currentMessage().toStdString();
        detto = messaggi([&] { xwin::clic(bt(w, 4)); });
        EXPECT_TRUE(detto.isEmpty()) << detto.join(" / ").toStdString();
        EXPECT_TRUE(qztest::attendiFinche([&] { return lista(w) && righeLista(w) == 2; }));
    }
}

// A new record's description box is empty: what the user types is stored
// as typed, with no blank before it.
TEST_F(Schede, ANewRecordsDescriptionStartsEmpty)
{
    for (const Editore& e : kEditori) {
        SCOPED_TRACE(e.nome);
        QWidget* w = apri(e);
        ASSERT_TRUE(w);
        EXPECT_EQ(digita(w, 6).size(), 1);   // "NUOVA ..."
        ASSERT_TRUE(mostrata(w));
        EXPECT_EQ(descrizione(w)->text(), QString());
        // The focus is in the description box: typed at once.
        xwin::attiva(w->window());
        EXPECT_TRUE(descrizione(w)->hasFocus());
        tasti(w, QStringLiteral("Latte"));
        fotografa(w, QStringLiteral("schede_nuova_") + e.nome);
        EXPECT_TRUE(messaggi([&] { xwin::clic(bt(w, 0)); }).isEmpty());
        EXPECT_EQ(colonna(e, 6, "Descrizione").toString(), QStringLiteral("Latte"));
        // Nothing typed: stored as the record's empty description.
        EXPECT_EQ(digita(w, 9).size(), 1);
        EXPECT_TRUE(messaggi([&] { xwin::clic(bt(w, 0)); }).isEmpty());
        EXPECT_EQ(colonna(e, 9, "Descrizione").toString(), QStringLiteral(" "));
        svuota();
    }
}

} // namespace
