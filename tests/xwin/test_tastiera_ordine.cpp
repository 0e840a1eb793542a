// Smaller keyboard matters, on a real X display: Tab in reading order in
// the totals and picture windows, the settings dialog's values as fields
// with a focus mark, a too long operator name named with its limit, the
// article count after an import, and one decimal separator in the price.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>

#include "banchi.h"
#include "database.h"
#include "db.h"
#include "esportaplu.h"
#include "f_panello.h"
#include "f_setting.h"
#include "finestre.h"
#include "giro_tastiera.h"
#include "helper_xwin.h"
#include "menuprincipale.h"
#include "plu.h"
#include "state.h"
#include "tasti.h"
#include "uclistaimmaggini.h"

using qz::Finestra;

namespace {

using namespace giro;

// The walk read from its top-left control, as the window reads.
QList<QWidget*> dallAlto(QWidget* finestra, QList<QWidget*> visti)
{
    // Positions are mapped into the window's coordinates because a widget's own position is
    // relative to its parent, and controls in different containers could not be compared by it.
    const auto posto = [&](const QWidget* w) { return w->mapTo(finestra, QPoint(0, 0)); };
    const auto primo = std::min_element(visti.begin(), visti.end(), [&](const QWidget* a, const QWidget* b) {
        return posto(a).y() != posto(b).y() ? posto(a).y() < posto(b).y() : posto(a).x() < posto(b).x();
    });
    // Rotating changes only where the cycle starts: a walk C, D, A, B with A at the top becomes A,
    // B, C, D. Sorting by position would replace the real Tab order, which is what the callers
    // test. An empty list passes through unchanged.
    std::rotate(visti.begin(), primo, visti.end());
    return visti;
}

// One row of the table below: finestra and voce together open the window, and the two captions are
// looked up as buttons in it. nome becomes part of the test's name, so it must be unique and use
// only letters, digits and underscores.
struct CasoOrdine {
    const char* nome;
    Finestra finestra;
    const char* voce;
    const char* prima;   // caption reached first
    const char* dopo;    // caption reached after it
};

class OrdineTab : public xwin::ConPrincipale<::testing::TestWithParam<CasoOrdine>> {};

TEST_P(OrdineTab, TabReachesTheCommandsAsTheyRead)
{
    const CasoOrdine c = GetParam();
    QWidget* w = tasti::apri(c.finestra, c.voce);
    ASSERT_NE(w, nullptr) << c.nome;
    xwin::rispondiModale(800, [](QWidget* m) { xwin::tasto(m, Qt::Key_Escape); });
    xwin::attiva(principale);
    // The walk is a cycle, so comparing indexes means something only from a fixed start. If it
    // began between the two buttons, the later one would get the smaller index and a correct order
    // would fail.
    const QList<QWidget*> visti = dallAlto(w, giraConTab(w).visti);
    QAbstractButton* a = xwin::pulsante(w, QString::fromLatin1(c.prima));
    QAbstractButton* b = xwin::pulsante(w, QString::fromLatin1(c.dopo));
    ASSERT_TRUE(a && b) << c.nome;
    // Both buttons must be in the walk before their indexes are compared: indexOf gives -1 for a
    // missing widget, and a missing first button would then pass as the earlier one.
    ASSERT_TRUE(visti.contains(a) && visti.contains(b)) << c.nome;
    EXPECT_LT(visti.indexOf(a), visti.indexOf(b)) << c.nome << ": \"" << c.dopo << "\" comes before \"" << c.prima << "\"";
}

// Rows that share a window and a menu entry chain into a longer order: "Cancella Venduto",
// "Esporta", "Esci" for MnTOT2, and "Stampa", "Aggiorna", "Chiudi" for MnTOT1.
const CasoOrdine kOrdini[] = {
    {"F_TOTALI_plu", Finestra::F_TOTALI, "MnTOT2", "Esporta", "Esci"},
    {"F_TOTALI_operatori", Finestra::F_TOTALI, "MnTOT3", "Esporta", "Esci"},
    {"F_TOTALI_stampa", Finestra::F_TOTALI, "MnTOT2", "Cancella Venduto", "Esporta"},
    {"F_PARZIALI", Finestra::F_PARZIALI, "MnTOT1", "Aggiorna", "Chiudi"},
    {"F_PARZIALI_stampa", Finestra::F_PARZIALI, "MnTOT1", "Stampa", "Aggiorna"},
};

INSTANTIATE_TEST_SUITE_P(Finestre, OrdineTab, ::testing::ValuesIn(kOrdini),
                         [](const ::testing::TestParamInfo<CasoOrdine>& i) { return std::string(i.param.nome); });

class Piccoli : public xwin::ConPrincipale<> {};

TEST_F(Piccoli, ThePictureWindowsCheckBoxesFollowTheCells)
{
    const QString file = ambiente->cartella.file("FIGURA.BMP");
    QImage img(64, 40, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(file, "BMP"));
    // The table is emptied first so that the four codes stored below are its only pictures.
    qz::Archivio.DB->execute(QStringLiteral("DELETE FROM \"IMGART_001\""));
    for (int cod : {2, 9, 10, 17})
        qz::SALVA_IMMAGINE_DB(static_cast<int16_t>(cod), file, false);

    QWidget* w = tasti::apri(Finestra::F_IMMAGINI, "MnPLU8");
    ASSERT_NE(w, nullptr);
    xwin::rispondiModale(3000, [](QWidget* m) { xwin::clic(xwin::pulsante(m, QStringLiteral("No"))); });
    xwin::attiva(principale);
    auto* griglia = w->findChild<qz::UcListaImmaggini*>();
    ASSERT_NE(griglia, nullptr);
    // The check box of the highest stored code has to be visible before the walk starts, otherwise
    // Tab could pass over boxes not shown yet.
    ASSERT_TRUE(qztest::attendiFinche([&] { return griglia->CK(17)->isVisibleTo(griglia); }));
    const QList<QWidget*> visti = giraConTab(w).visti;
    QList<QWidget*> caselle;
    for (int k : {2, 9, 10, 17})
        caselle << griglia->CK(k);
    QList<qsizetype> posti;
    for (QWidget* c : caselle)
        posti << visti.indexOf(c);
    // This has to precede the distance check: a -1 would enter the arithmetic as if it were a
    // position. It also proves that the walk is not empty, so the modulo below never divides by
    // zero.
    ASSERT_FALSE(posti.contains(-1)) << "a check box is never reached";
    // In cell order and one after the other (the walk may wrap once).
    QStringList fuori;
    // The distance is taken modulo the length of the walk, so a wrap counts as one step. With 12
    // stops, going from 11 to 0 gives (0 - 11 + 12) % 12 = 1 and passes; going from 3 to 5 gives 2
    // and is listed as "3 -> 5".
    for (qsizetype i = 1; i < posti.size(); ++i)
        if ((posti[i] - posti[i - 1] + visti.size()) % visti.size() != 1)
            fuori << QStringLiteral("%1 -> %2").arg(posti[i - 1]).arg(posti[i]);
    // Text for the failure message only. The number after CK is the index in caselle, not the
    // article code, so the box of code 9 reads CK1.
    QStringList giro;
    for (QWidget* v : visti)
        giro << (caselle.contains(v) ? QStringLiteral("CK%1").arg(caselle.indexOf(v)) : nome(v));
    EXPECT_EQ(fuori.join(", ").toStdString(), "") << "check boxes out of cell order: " << giro.join(", ").toStdString();
}

TEST_F(Piccoli, TheSettingsValuesLookLikeFieldsAndShowTheFocus)
{
    qz::F_SETTING d(principale);
    d.show();
    xwin::attendiDisegno(&d);
    xwin::attiva(&d);
    // The focus goes to another value first, so that the first capture of TXT(0) shows it
    // unfocused. Each capture waits for the redraw, or it could still hold the previous state.
    d.TXT(1)->setFocus();
    xwin::attendiDisegno(&d);
    const QImage spento = xwin::cattura(d.TXT(0));
    d.TXT(0)->setFocus();
    xwin::attendiDisegno(&d);
    const QImage acceso = xwin::cattura(d.TXT(0));
    xwin::cattura(&d).save(qEnvironmentVariable("QZ_SCREENSHOT_DIR") + "/F_SETTING_fuoco.png");
    // A pixel near the dialog's top-left corner serves as the sample of its background.
    const QRgb dialogo = xwin::cattura(&d).pixel(2, 2);
    // A field: an inside of its own colour within a drawn edge; past the
    // text, at its right end.
    const QPoint dentro(spento.width() - 6, spento.height() / 2);
    EXPECT_NE(QColor(spento.pixel(dentro)), QColor(dialogo)) << "the value has the dialog's own background";
    EXPECT_NE(QColor(spento.pixel(0, dentro.y())), QColor(spento.pixel(dentro))) << "the value has no edge";
    // The focused value looks plainly different from itself unfocused.
    EXPECT_NE(QColor(acceso.pixel(dentro)), QColor(spento.pixel(dentro))) << "the focused value shows no mark";
    const Giro g = giraConTab(&d);
    controllaGiro(&d, g, "F_SETTING");
    d.reject();
}

TEST_F(Piccoli, ATooLongOperatorNameIsNamedWithItsLimit)
{
    auto* b = qobject_cast<qz::BANCHI*>(tasti::apri(Finestra::BANCHI, "MnBANCO0"));
    ASSERT_NE(b, nullptr);
    auto* lista = b->findChild<QTreeWidget*>(QStringLiteral("LISTA"));
    ASSERT_TRUE(tasti::tabFino(b, lista));
    // Home selects the first row, so Return does not depend on which row was current.
    xwin::tasto(b, Qt::Key_Home);
    xwin::tasto(b, Qt::Key_Return);
    ASSERT_TRUE(b->TXT(0)->isVisible());
    // The stored name is read before the edit, to be compared after the refused save.
    const QString prima = qz::Archivio.DB->scalar(QStringLiteral("SELECT NomeOP03 FROM BANCHI WHERE IdBanco = 1")).toString();
    // Page "Operatori": the third name, twelve letters.
    ASSERT_TRUE(tasti::tabFino(b, b->BT(1)));
    xwin::tasto(b, Qt::Key_Return);
    ASSERT_TRUE(tasti::tabFino(b, b->TXT(3)));
    // Everything in the box is selected so that typing replaces the old name; otherwise the
    // letters would be added to it.
    QTest::keyClick(b->window()->windowHandle(), Qt::Key_A, Qt::ControlModifier);
    tasti::digita(b, QStringLiteral("ABCDEFGHIJKL"));
    // The box itself must accept all twelve letters. If it cut them at ten, the save would have
    // nothing to refuse and the message could not be tested.
    ASSERT_EQ(b->TXT(3)->text(), "ABCDEFGHIJKL");
    QAbstractButton* salva = xwin::pulsante(b, QStringLiteral("Salva"));
    ASSERT_TRUE(tasti::tabFino(b, salva));
    const QStringList detto = xwin::passo([&] { xwin::tasto(b, Qt::Key_Return); });
    // Exactly one message is expected, so a second one after the refusal fails the test too.
    ASSERT_EQ(detto.size(), 1);
    const std::string testo = detto.first().toStdString();
    EXPECT_EQ(testo.find("3163"), std::string::npos) << testo;
    EXPECT_NE(testo.find("operatore 3"), std::string::npos) << testo;
    EXPECT_NE(testo.find("10 caratteri"), std::string::npos) << testo;
    // Nothing written, the typed name kept.
    EXPECT_EQ(qz::Archivio.DB->scalar(QStringLiteral("SELECT NomeOP03 FROM BANCHI WHERE IdBanco = 1")).toString(), prima);
    EXPECT_EQ(b->TXT(3)->text(), "ABCDEFGHIJKL");
}

TEST_F(Piccoli, TheArticleCountFollowsAnImport)
{
    // Two articles are exported and one is then deleted, so the import has a row to bring back and
    // the count must go from 1 to 2. The file has to be written before the deletion.
    qz::Archivio.DB->execute(QStringLiteral("DELETE FROM \"PLU_001\""));
    for (int cod : {5, 6})
        qz::Archivio.DB->execute(QStringLiteral("INSERT INTO \"PLU_001\" (Cod, Descrizione1, Prezzo, GGScad, FormatoBCR, "
                                                "Lotto) VALUES (?, 'UVA', 2, 3, '0', '0')"),
                                 {cod});
    const QString file = ambiente->cartella.file("EXPPLU.CSV");
    ASSERT_EQ(qz::scriviEsportaPlu(*qz::Archivio.DB, 1, file), 2);
    qz::Archivio.DB->execute(QStringLiteral("DELETE FROM \"PLU_001\" WHERE Cod = 6"));

    auto* p = qobject_cast<qz::Plu*>(tasti::apri(Finestra::Plu, "MnPLU0"));
    ASSERT_NE(p, nullptr);
    auto* stato = p->findChild<QStatusBar*>(QStringLiteral("StatusBar1"));
    // The label is searched by its text at each call, so the count is read afresh. If no label
    // matches, the empty string fails the comparison.
    const auto conteggio = [&] {
        for (QLabel* l : stato->findChildren<QLabel*>())
            if (l->text().contains(QStringLiteral("Articoli inseriti")))
                return l->text().trimmed();
        return QString();
    };
    ASSERT_EQ(conteggio(), "Articoli inseriti : 1");

    QWidget* imp = tasti::apri(Finestra::F_IMPORTAPLU, "MnPLU7");
    ASSERT_NE(imp, nullptr);
    ASSERT_TRUE(tasti::tabFino(imp, xwin::pulsante(imp, QStringLiteral("Leggi file"))));
    // The two handlers answer the modal windows in order: the first types the file's path over
    // whatever was selected and confirms, the second only confirms. The result must be 2, so a
    // missing window is noticed here and not at the import.
    const int viste = xwin::conModali([&] { xwin::tasto(imp, Qt::Key_Return); },
                                      {[&](QWidget* m) {
                                           xwin::attiva(m);
                                           QTest::keyClick(m->windowHandle(), Qt::Key_A, Qt::ControlModifier);
                                           tasti::digita(m, file);
                                           xwin::tasto(m, Qt::Key_Return);
                                       },
                                       [](QWidget* m) { xwin::tasto(m, Qt::Key_Return); }});
    ASSERT_EQ(viste, 2);
    xwin::attiva(principale);
    ASSERT_TRUE(tasti::tabFino(imp, xwin::pulsante(imp, QStringLiteral("Importa nel QZ"))));
    xwin::passo([&] { xwin::tasto(imp, Qt::Key_Return); });
    // The import is checked in the database first, so a wrong count afterwards points to the label
    // and not to the import.
    ASSERT_EQ(qz::Archivio.DB->scalar(QStringLiteral("SELECT COUNT(*) FROM \"PLU_001\"")).toInt(), 2);

    // Back to the article editor with the keyboard.
    xwin::attiva(principale);
    QTest::keyClick(principale->windowHandle(), Qt::Key_Tab, Qt::ControlModifier);
    // The count is read only once the focus is back inside the article editor.
    ASSERT_TRUE(qztest::attendiFinche([&] { return p->isAncestorOf(QApplication::focusWidget()); }));
    EXPECT_EQ(conteggio(), "Articoli inseriti : 2");
}

TEST_F(Piccoli, ThePriceShowsTheLocalesOneSeparator)
{
    qz::Archivio.DB->execute(QStringLiteral("DELETE FROM \"PLU_001\""));
    qz::Archivio.DB->execute(QStringLiteral("INSERT INTO \"PLU_001\" (Cod, Descrizione1, Prezzo, GGScad, FormatoBCR, "
                                            "Lotto) VALUES (7, 'MELE', 0, 3, '0', '0')"));
    const struct {
        QLocale locale;
        const char* vuoto;
        const char* scritto;
    } casi[] = {{QLocale(QLocale::English, QLocale::UnitedStates), "0.00", "24.50"},
                {QLocale(QLocale::Italian, QLocale::Italy), "0,00", "24,50"}};
    for (const auto& c : casi) {
        // The default locale is shared by the whole process and is set before the windows are
        // created, so the editor and the keypad of each pass both start under it.
        QLocale::setDefault(c.locale);
        auto* p = qobject_cast<qz::Plu*>(tasti::apri(Finestra::Plu, "MnPLU0"));
        ASSERT_NE(p, nullptr);
        xwin::tasto(p, Qt::Key_7);
        xwin::tasto(p, Qt::Key_Return);
        ASSERT_TRUE(tasti::tabFino(p, p->TXT(4)));
        EXPECT_EQ(p->TXT(4)->text().toStdString(), c.vuoto);
        // Backspace on a zero price must leave the zero in full, with its separator and both
        // decimals.
        xwin::tasto(p, Qt::Key_Backspace);
        EXPECT_EQ(p->TXT(4)->text().toStdString(), c.vuoto);
        // No separator key is pressed: 2, 4, 5, 0 must read as 24.50 or 24,50, the last two digits
        // being the decimals.
        for (Qt::Key k : {Qt::Key_2, Qt::Key_4, Qt::Key_5, Qt::Key_0})
            xwin::tasto(p, k);
        EXPECT_EQ(p->TXT(4)->text().toStdString(), c.scritto);
        // Saved as typed, whatever the separator.
        ASSERT_TRUE(tasti::tabFino(p, p->BT(3)));
        xwin::tasto(p, Qt::Key_Return);
        EXPECT_DOUBLE_EQ(qz::Archivio.DB->scalar(QStringLiteral("SELECT Prezzo FROM \"PLU_001\" WHERE Cod = 7")).toDouble(), 24.5);
        // The price goes back to zero because the next locale's pass opens the same article and
        // expects the zero text again.
        qz::Archivio.DB->execute(QStringLiteral("UPDATE \"PLU_001\" SET Prezzo = 0 WHERE Cod = 7"));
        svuota();

        // The keypad with two decimals, the same way.
        qz::F_PANELLO k(principale);
        // The number of decimals is set before the keypad is shown, so its first text already has
        // them.
        k.CifreDecimali = 2;
        k.show();
        xwin::attendiDisegno(&k);
        xwin::attiva(&k);
        EXPECT_EQ(k.Txt->text().toStdString(), c.vuoto);
        for (Qt::Key t : {Qt::Key_2, Qt::Key_4, Qt::Key_5, Qt::Key_0})
            xwin::tasto(&k, t);
        EXPECT_EQ(k.Txt->text().toStdString(), c.scritto);
        k.reject();
    }
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
}

} // namespace
