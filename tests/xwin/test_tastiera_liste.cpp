// The editors' result lists from the keyboard alone, on a real X display:
// the list takes the focus, Down walks its rows and never a covered box,
// Enter opens the row, Tab reaches no control the list covers, and the
// articles' list menu opens with the Menu key and Shift+F10.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QTreeWidget>

#include "db.h"
#include "fbil.h"
#include "finestre.h"
#include "giro_tastiera.h"
#include "helper_xwin.h"
#include "menuprincipale.h"
#include "plu.h"
#include "state.h"
#include "tasti.h"

using qz::Finestra;

namespace {

using namespace giro;

// One editor per case: the window to open, the menu entry that opens it, and the two SQL texts
// that let one test body serve tables with different key names. The strings are plain pointers, so
// they must outlive the tests, as the literals in kListe do.
struct CasoLista {
    const char* nome;
    Finestra finestra;
    const char* voce;
    const char* inserisci; // a row of the list's table, its code bound (3 and 8)
    const char* codici;    // the codes in the list's order
};

class ListeTastiera : public xwin::ConPrincipale<::testing::TestWithParam<CasoLista>> {};

// Gives the first visible view named LISTA1 or LISTA, or null when none shows. The tests also use
// the null to tell that a list has closed, and call it afresh after keys that may close one.
QAbstractItemView* listaAperta(QWidget* w)
{
    for (auto* l : w->findChildren<QAbstractItemView*>())
        if ((l->objectName() == "LISTA1" || l->objectName() == "LISTA") && l->isVisible())
            return l;
    return nullptr;
}

// A control the list lies over: the window shows the list where its middle is.
bool coperto(QWidget* finestra, QAbstractItemView* lista, QWidget* w)
{
    // The list's own viewport, header and scroll bars lie inside it and do not count as covered.
    if (w == lista || lista->isAncestorOf(w))
        return false;
    // Only the middle point decides: a box 100 wide with its left 40 pixels under the list passes,
    // with 60 it is reported. childAt returns the innermost widget, often the list's viewport,
    // hence the ancestor check below.
    const QPoint centro = w->mapTo(finestra, w->rect().center());
    QWidget* sopra = finestra->childAt(centro);
    return sopra && (sopra == lista || lista->isAncestorOf(sopra));
}

// Opens the list as a user would, by Tab to the "Lista" button and Enter. Null means the button is
// missing or out of reach, or no list showed, so callers assert on the result.
QAbstractItemView* apriLista(QWidget* w, const char* chi)
{
    QAbstractButton* pulsanteLista = xwin::pulsante(w, QStringLiteral("Lista"));
    EXPECT_NE(pulsanteLista, nullptr) << chi;
    if (!pulsanteLista || !tasti::tabFino(w, pulsanteLista))
        return nullptr;
    xwin::tasto(w, Qt::Key_Return);
    // Two rows are awaited because the tests step from the first to the second. The wait's outcome
    // is not checked here.
    qztest::attendiFinche([&] { return listaAperta(w) && listaAperta(w)->model()->rowCount() >= 2; });
    xwin::attendiDisegno(w);
    return listaAperta(w);
}

// The steps build on each other: rows are inserted before the window opens, the Tab walk may close
// the list and have it reopened, Down then needs the focus back on it, and Enter opens the row
// Down reached.
TEST_P(ListeTastiera, TheListTakesTheFocusDownWalksItsRowsAndEnterOpensTheRow)
{
    const CasoLista c = GetParam();
    for (int codice : {3, 8})
        qz::Archivio.DB->execute(QString::fromLatin1(c.inserisci), {codice});
    const QList<QVariantList> righe = qz::Archivio.DB->select(QString::fromLatin1(c.codici));
    ASSERT_GE(righe.size(), 2);
    // Read from the table, not assumed: with only codes 3 and 8 the second is 8, but a table
    // already holding 1 would make it 3.
    const QString secondo = righe[1].value(0).toString();

    QWidget* w = tasti::apri(c.finestra, c.voce);
    ASSERT_NE(w, nullptr) << c.nome;
    QAbstractItemView* lista = apriLista(w, c.nome);
    ASSERT_NE(lista, nullptr) << c.nome;
    xwin::cattura(w).save(qEnvironmentVariable("QZ_SCREENSHOT_DIR") + "/" + c.nome + "_lista.png");

    // The list holds the focus, its first row current.
    EXPECT_EQ(QApplication::focusWidget(), lista) << c.nome << ": the focus is on "
                                                  << nome(QApplication::focusWidget()).toStdString();
    // Tab reaches nothing under the list, while the list shows (a field
    // taking the focus may close it: the articles' one does).
    if (QApplication::focusWidget() != lista)
        lista->setFocus();
    // A Tab may close the list and destroy it; the QPointer then turns null, where the raw pointer
    // would dangle.
    QPointer<QAbstractItemView> vista(lista);
    QStringList coperti;
    bool tornato = false;
    // Sixty Tabs bound the walk; it ends sooner when the focus is back on the list, a full lap, or
    // when the list closes.
    for (int i = 0; i < 60 && vista && vista->isVisible(); ++i) {
        xwin::tasto(w, Qt::Key_Tab);
        QWidget* ora = QApplication::focusWidget();
        if (ora == vista) {
            tornato = true;
            break;
        }
        // Visibility is asked again after the key, since a control that closed the list by taking
        // the focus is no longer under it.
        if (vista && vista->isVisible() && ora && coperto(w, vista, ora))
            coperti << nome(ora);
    }
    coperti.removeDuplicates();
    EXPECT_EQ(coperti.join(", ").toStdString(), "") << c.nome << ": Tab reaches controls under the list";
    // A list closed by the walk is opened anew and replaces the old pointer; only one that stayed
    // open must have regained the focus.
    if (!vista || !vista->isVisible())
        lista = apriLista(w, c.nome);
    else
        EXPECT_TRUE(tornato) << c.nome << ": Tab never comes back to the list";
    ASSERT_NE(lista, nullptr) << c.nome;
    ASSERT_TRUE(tasti::tabFino(w, lista)) << c.nome;

    // Down: the second row, no message.
    lista->setCurrentIndex(lista->model()->index(0, 0));
    // Stays empty unless a message box appears; then it keeps the text for the failure report, and
    // Enter dismisses the box so the test can go on.
    QString avviso;
    xwin::conModale([&] { xwin::tasto(w, Qt::Key_Down); }, [&](QWidget* m) {
        avviso = xwin::testoModale(m);
        xwin::tasto(m, Qt::Key_Return);
    });
    EXPECT_EQ(avviso.toStdString(), "") << c.nome;
    // Fatal, because Enter opens the current row and the code compared at the end belongs to index
    // 1.
    ASSERT_EQ(lista->currentIndex().row(), 1) << c.nome;

    // Enter opens it: its code in the code box, the list gone.
    xwin::conModale([&] { xwin::tasto(w, Qt::Key_Return); }, [&](QWidget* m) {
        avviso = xwin::testoModale(m);
        xwin::tasto(m, Qt::Key_Return);
    });
    EXPECT_EQ(avviso.toStdString(), "") << c.nome;
    EXPECT_TRUE(qztest::attendiFinche([&] { return listaAperta(w) == nullptr; })) << c.nome;
    // The scale editor hands out its code box through TXT(0); in the others it is found by the
    // object name TXT0.
    auto* scala = qobject_cast<qz::FBIL*>(w);
    QLineEdit* codice = scala ? scala->TXT(0) : w->findChild<QLineEdit*>(QStringLiteral("TXT0"));
    ASSERT_NE(codice, nullptr);
    EXPECT_EQ(codice->text().trimmed().toStdString(), secondo.toStdString()) << c.nome;
}

// Each insert takes exactly one bound value, the code. Each select must sort as the editor's list
// does, or the second code would belong to another row.
const CasoLista kListe[] = {
    {"Plu", Finestra::Plu, "MnPLU0",
     "INSERT INTO \"PLU_001\" (Cod, Descrizione1, Prezzo, GGScad, FormatoBCR, Lotto) VALUES (?, 'PANE', 1.5, 3, '0', '0')",
     "SELECT Cod FROM \"PLU_001\" ORDER BY Cod"},
    {"F_MERCEOLIGICI", Finestra::F_MERCEOLIGICI, "MnPLU4",
     "INSERT INTO \"CATEGORIE_001\" (Id, Descrizione) VALUES (?, 'FRUTTA')", "SELECT Id FROM \"CATEGORIE_001\" ORDER BY Id"},
    {"F_RICETTE", Finestra::F_RICETTE, "MnPLU1",
     "INSERT INTO \"RICETTE_001\" (IdRicetta, Descrizione) VALUES (?, 'TORTA')",
     "SELECT IdRicetta FROM \"RICETTE_001\" ORDER BY IdRicetta"},
    {"F_TRACCIABILITA", Finestra::F_TRACCIABILITA, "MnPLU2",
     "INSERT INTO \"TRACCIABILITA_001\" (Id, Descrizione) VALUES (?, 'BOVINO')",
     "SELECT Id FROM \"TRACCIABILITA_001\" ORDER BY Id"},
    {"F_NUTRIZIONALI", Finestra::F_NUTRIZIONALI, "MnPLU3",
     "INSERT INTO \"NUTRIZIONALI_001\" (Id, Descrizione) VALUES (?, 'PASTA')",
     "SELECT Id FROM \"NUTRIZIONALI_001\" ORDER BY Id"},
    {"F_OPERATORI", Finestra::F_OPERATORI, "MnOP0",
     "INSERT INTO \"OP\" (IdOp, Nome, Parola, FlgMaster) VALUES (?, 'MARIO', '', 0)", "SELECT IdOp FROM \"OP\" ORDER BY IdOp"},
    {"FBIL", Finestra::FBIL, "MnBANCO1",
     "INSERT INTO BILANCE (ID, NBanco, Modello, Porta, IP) VALUES (?, 1, 1, 1001, '127.0.0.9')",
     "SELECT ID FROM BILANCE ORDER BY ID"},
};

// The case name ends the test's name, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Liste, ListeTastiera, ::testing::ValuesIn(kListe),
                         [](const ::testing::TestParamInfo<CasoLista>& i) { return std::string(i.param.nome); });

class ListaArticoli : public xwin::ConPrincipale<> {
protected:
    void SetUp() override
    {
        // Emptying the table first leaves just codes 4 and 9, so index 1 in the list is code 9.
        qz::Archivio.DB->execute(QStringLiteral("DELETE FROM \"PLU_001\""));
        // The long description, the price and the twelve-digit code give the column test wide
        // texts to measure.
        for (const auto& [cod, nome] : {std::pair{4, "PANE"}, std::pair{9, "PARMIGIANA DI MELANZANE AL"}})
            qz::Archivio.DB->execute(QStringLiteral("INSERT INTO \"PLU_001\" (Cod, Descrizione1, Prezzo, GGScad, FormatoBCR, "
                                                    "Lotto, NumTasto) VALUES (?, ?, 1234.5, 3, '212345678901', '0', 120)"),
                                     {cod, QString::fromLatin1(nome)});
    }
};

TEST_F(ListaArticoli, TheMenuOpensWithTheMenuKeyAndShiftF10AndOpensTheRow)
{
    auto* p = qobject_cast<qz::Plu*>(tasti::apri(Finestra::Plu, "MnPLU0"));
    ASSERT_NE(p, nullptr);
    QAbstractItemView* lista = apriLista(p, "Plu");
    ASSERT_NE(lista, nullptr);
    ASSERT_EQ(QApplication::focusWidget(), lista) << "the focus is on " << nome(QApplication::focusWidget()).toStdString();
    auto* menu = p->findChild<QMenu*>(QStringLiteral("MN"));
    ASSERT_NE(menu, nullptr);

    // The key goes to the top-level window's handle, so Qt routes it to the focus widget as it
    // would a real press. The result tells whether the menu showed in time.
    const auto premi = [&](Qt::Key k, Qt::KeyboardModifiers mod) {
        QTest::keyClick(p->window()->windowHandle(), k, mod);
        return qztest::attendiFinche([&] { return menu->isVisible(); });
    };
    EXPECT_TRUE(premi(Qt::Key_Menu, Qt::NoModifier)) << "the Menu key opens no menu";
    if (menu->isVisible()) {
        xwin::attendiDisegno(menu);
        xwin::cattura(p->window()).save(qEnvironmentVariable("QZ_SCREENSHOT_DIR") + "/Plu_lista_menu.png");
        xwin::tasto(menu, Qt::Key_Escape);
        // The menu must be gone before the next press, or premi would find it still visible and
        // pass at once.
        ASSERT_TRUE(qztest::attendiFinche([&] { return !menu->isVisible(); }));
    }
    // On the second row: "Apri e modifica" opens that one.
    xwin::tasto(p, Qt::Key_Down);
    ASSERT_EQ(lista->currentIndex().row(), 1);
    ASSERT_TRUE(premi(Qt::Key_F10, Qt::ShiftModifier)) << "Shift+F10 opens no menu";
    xwin::tasto(menu, Qt::Key_Down);
    xwin::tasto(menu, Qt::Key_Return);
    // The description tells which row was opened: "PANE" here would mean the first one.
    EXPECT_TRUE(qztest::attendiFinche([&] { return p->TXT(1)->text() == "PARMIGIANA DI MELANZANE AL"; }))
        << p->TXT(1)->text().toStdString();
    EXPECT_EQ(listaAperta(p), nullptr);
}

TEST_F(ListaArticoli, EveryColumnShowsItsLongestTextWhole)
{
    auto* p = qobject_cast<qz::Plu*>(tasti::apri(Finestra::Plu, "MnPLU0"));
    ASSERT_NE(p, nullptr);
    auto* lista = qobject_cast<QTreeWidget*>(apriLista(p, "Plu"));
    ASSERT_NE(lista, nullptr);
    xwin::cattura(lista).save(qEnvironmentVariable("QZ_SCREENSHOT_DIR") + "/Plu_lista_colonne.png");
    int somma = 0;
    for (int c = 0; c < lista->columnCount(); ++c) {
        // QTreeView makes sizeHintForColumn protected, so the call goes through the base class,
        // where it is public; being virtual, it still measures the tree. With contents needing 180
        // and a header needing 60, the column must be at least 180 wide.
        const int serve = std::max(static_cast<QAbstractItemView*>(lista)->sizeHintForColumn(c), lista->header()->sectionSizeHint(c));
        EXPECT_GE(lista->columnWidth(c), serve) << lista->headerItem()->text(c).toStdString() << " is cut";
        somma += lista->columnWidth(c);
    }
    // Wide columns alone are not enough: 300, 300 and 250 in a viewport of 800 show each text
    // whole, yet add up to 850 and push the last one out.
    EXPECT_LE(somma, lista->viewport()->width()) << "the last columns run out of sight";
}

} // namespace
