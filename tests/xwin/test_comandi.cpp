// The editors' main command as a user gives it on an X display: the window
// opened from its menu, a number typed in the code box and confirmed with
// Enter, a description typed in its box (which turns yellow while it has the
// focus), then a click on "Salva"; the row lands in the database.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QTest>

#include "colori_qt.h"
#include "db.h"
#include "helper_xwin.h"
#include "menuprincipale.h"
#include "state.h"

using qz::Finestra;

namespace {

struct CasoComando {
    const char* nome;
    Finestra finestra;
    const char* voce;          // menu item
    const char* descrizione;   // object name of the description box
    const char* lettura;       // the saved description of code 7
};

class Comandi : public xwin::ConPrincipale<::testing::TestWithParam<CasoComando>> {};


TEST_P(Comandi, ACodeConfirmedWithEnterAndADescriptionAreSavedWithSalva)
{
    const CasoComando c = GetParam();
    QWidget* w = xwin::apriDaMenu(principale, c.voce, c.finestra);
    ASSERT_NE(w, nullptr);

    auto* codice = w->findChild<QLineEdit*>(QStringLiteral("TXT0"));
    ASSERT_NE(codice, nullptr);
    QStringList messaggi = xwin::passo([&] {
        xwin::scrivi(codice, "7");
        xwin::tasto(codice, Qt::Key_Return);
    });
    auto* descrizione = w->findChild<QLineEdit*>(QLatin1String(c.descrizione));
    ASSERT_NE(descrizione, nullptr);
    ASSERT_TRUE(qztest::attendiFinche([descrizione] { return descrizione->isVisible(); }))
        << messaggi.join("|").toStdString();
    xwin::scrivi(descrizione, "PROVA XWIN");
    // The box that has the focus is painted yellow.
    EXPECT_TRUE(descrizione->hasFocus()) << c.nome;
    QColor visto;
    for (int i = 0; i < 40 && visto.rgb() != qRgb(255, 255, 0); ++i) {
        QTest::qWait(50);
        const QImage box = xwin::cattura(descrizione);
        visto = box.pixelColor(box.width() - 5, box.height() / 2);
    }
    EXPECT_EQ(visto.name(), QColor(255, 255, 0).name()) << c.nome;

    messaggi << xwin::passo([&] { xwin::clic(xwin::pulsante(w, "Salva")); });
    const QList<QVariantList> righe = qz::Archivio.DB->select(QLatin1String(c.lettura));
    ASSERT_EQ(righe.size(), 1) << c.nome << ": " << messaggi.join("|").toStdString();
    EXPECT_EQ(righe.first().value(0).toString(), "PROVA XWIN");
}

INSTANTIATE_TEST_SUITE_P(
    Editori, Comandi,
    ::testing::Values(
        CasoComando{"F_MERCEOLIGICI", Finestra::F_MERCEOLIGICI, "MnPLU4", "TXT2",
                    "SELECT Descrizione FROM CATEGORIE_001 WHERE Id = 7"},
        CasoComando{"F_OPERATORI", Finestra::F_OPERATORI, "MnOP0", "TXT1", "SELECT Nome FROM OP WHERE IdOp = 7"},
        CasoComando{"F_RICETTE", Finestra::F_RICETTE, "MnPLU1", "TXT51",
                    "SELECT Descrizione FROM RICETTE_001 WHERE IdRicetta = 7"},
        CasoComando{"F_NUTRIZIONALI", Finestra::F_NUTRIZIONALI, "MnPLU3", "TXT1",
                    "SELECT Descrizione FROM NUTRIZIONALI_001 WHERE Id = 7"},
        CasoComando{"F_TRACCIABILITA", Finestra::F_TRACCIABILITA, "MnPLU2", "TXT1",
                    "SELECT Descrizione FROM TRACCIABILITA_001 WHERE Id = 7"}),
    [](const auto& i) { return std::string(i.param.nome); });

} // namespace

namespace {

// The PLU editor with an article loaded: its pages, list boxes and check
// box as the user meets them after typing a new code.
TEST_F(Comandi, PluEditorShowsTheArticlePagesAfterANewCodeConfirmedWithEnter)
{
    QWidget* w = xwin::apriDaToolbar(principale, "ARTICOLI", Finestra::Plu);
    ASSERT_NE(w, nullptr);
    auto* codice = w->findChild<QLineEdit*>(QStringLiteral("TXT0"));
    ASSERT_NE(codice, nullptr);
    const QStringList messaggi = xwin::passo([&] {
        xwin::scrivi(codice, "12");
        xwin::tasto(codice, Qt::Key_Return);
    });
    EXPECT_EQ(messaggi, QStringList{"ARTICOLO NUOVO!"});
    xwin::Attese a;
    a.nome = QStringLiteral("Plu_articolo");
    a.chiave = QStringLiteral("Plu");
    a.cornice = {10, 10, 15000, 10000};
    a.sfondo = qz::coloreVb(qz::Colori.Colore08);
    a.colori = {{"Albilita variazione prezzo", qz::coloreVb(qz::Colori.Colore08)}};
    a.sovrapposti = {{"INFO", "InfoKeyRet"}};
    xwin::controlla(w, w->parentWidget(), a);
}

} // namespace
