// SET_INFO and the info bar on a real database.
#include <gtest/gtest.h>

#include <QFontMetrics>

#include "database.h"
#include "db.h"
#include "ini.h"
#include "finestre.h"
#include "info_bilancia.h"
#include "set_info.h"
#include "startup.h"
#include "state.h"
#include "testsupport.h"

namespace {

// Starts the program on a new database in its own folder, gives scale 1 a known address and shows
// a bar. Tests then change BILANCE or the global StatoProgramma and draw again; results are read
// from the bar's labels and from the globals BilanciaCorrente and Connessione.
class BarraInfo : public ::testing::Test {
protected:
    void SetUp() override
    {
        qz::setFineProgramma([] {});
        // The first start asks for a database file, so the answer has to be queued before
        // AVVIO_PROGRAMMA runs.
        dom.answerFile(pf.file("ARCHIVIO.MDB"));
        ASSERT_TRUE(qz::AVVIO_PROGRAMMA());
        qz::Archivio.DB->execute("UPDATE BANCHI SET Descrizione = ? WHERE IdBanco = 1", {"BANCO SALUMI"});
        qz::Archivio.DB->execute("UPDATE BILANCE SET IP = ?, Porta = ?, Modello = ? WHERE ID = 1",
                                 {"192.168.1.100", 1001, 1});
        barra.resize(1600, 40);
        barra.show();
    }
    void TearDown() override
    {
        // TearDown runs before the members are destroyed, so the database is closed while its
        // folder object pf still exists.
        qz::CHIUDE_DB();
        qz::setFineProgramma({});
    }
    void aggiungiBilancia(int id, int modello, const QString& ip, int porta = 1001)
    {
        qz::Archivio.DB->execute("INSERT INTO BILANCE (ID, NBanco, Modello, Porta, IP) VALUES (?, 1, ?, ?, ?)",
                                 {id, modello, porta, ip});
    }
    // The scale is not a parameter: SET_INFO takes it from StatoProgramma.ATTUALEBIL, which a test
    // sets before calling this.
    bool disegna(int16_t banco = 1)
    {
        return barra.SET_INFO(qz::StatoProgramma.ATTUALEDB, banco, QStringLiteral("MARIO"));
    }

    qztest::ProgramFolder pf;
    qztest::ScriptedDomande dom;
    qz::InfoBar barra;
};

struct CasoNumero {
    int id;
    const char* testo;
};

class NumeroBilancia : public ::testing::TestWithParam<CasoNumero> {};

TEST_P(NumeroBilancia, LastThreeDigitsBetweenBlanks)
{
    EXPECT_EQ(qz::testoNumeroBilancia(GetParam().id), GetParam().testo);
}

// Short numbers are padded with blanks to three places, longer ones lose their leading digits:
// 1234 shows as 234.
INSTANTIATE_TEST_SUITE_P(Tabella, NumeroBilancia,
                         ::testing::Values(CasoNumero{1, " N.  1 "}, CasoNumero{12, " N. 12 "},
                                           CasoNumero{123, " N.123 "}, CasoNumero{1234, " N.234 "}));

TEST_F(BarraInfo, CurrentScaleIsLoadedAndShown)
{
    // Port 2001 differs from the 1001 of scale 1, so values left over from that scale would show.
    // It goes in as an integer and comes back from Connessione as text.
    aggiungiBilancia(12, 4, "10.1.1.12", 2001);
    qz::StatoProgramma.ATTUALEBIL = 12;
    EXPECT_TRUE(disegna());
    EXPECT_EQ(barra.InfoBilSel(0)->text(), " N. 12 ");
    EXPECT_EQ(barra.InfoBilSel(1)->text(), " BRENDO MAX ");
    EXPECT_EQ(barra.InfoBilSel(2)->text(), " 10.1.1.12 ");
    EXPECT_EQ(qz::BilanciaCorrente.ID, 12);
    EXPECT_EQ(qz::BilanciaCorrente.Modello, 4);
    EXPECT_EQ(qz::Connessione.IP, "10.1.1.12");
    EXPECT_EQ(qz::Connessione.Porta, "2001");
    EXPECT_EQ(barra.height(), 35);
    EXPECT_EQ(barra.palette().color(QPalette::Window), QColor(238, 221, 153));
    EXPECT_EQ(barra.InfoBilSel(1)->palette().color(QPalette::Window), QColor(192, 0, 0));
    EXPECT_EQ(barra.InfoBilSel(0)->palette().color(QPalette::WindowText), QColor(128, 255, 128));
}

TEST_F(BarraInfo, ModelNamesAndAModelWithoutNameKeepsTheLabel)
{
    // The order of the rows matters, since one bar serves them all. Model 2 follows TALMO K2 and
    // switches to VESTRA, so it has that name itself; models 0 and 9 have none and leave the label
    // of the row before, VESTRA and BRENDO MAX.
    struct Caso {
        int modello;
        const char* etichetta;
    } casi[] = {{1, " VESTRA "}, {3, " TALMO K2 "}, {2, " VESTRA "}, {0, " VESTRA "}, {4, " BRENDO MAX "},
                {9, " BRENDO MAX "}};
    int id = 20;
    for (const Caso& c : casi) {
        aggiungiBilancia(id, c.modello, "10.0.0.1");
        qz::StatoProgramma.ATTUALEBIL = static_cast<int16_t>(id++);
        ASSERT_TRUE(disegna());
        EXPECT_EQ(barra.InfoBilSel(1)->text(), c.etichetta) << c.modello;
        EXPECT_EQ(qz::BilanciaCorrente.Modello, c.modello);
    }
}

TEST_F(BarraInfo, MissingScaleFallsBackToScaleOne)
{
    // The settings file and the state both name scale 8, so the return to 1 can be checked in both
    // places.
    qz::SCRIVI_INI("ATTUALEBIL", "8");
    qz::StatoProgramma.ATTUALEBIL = 8;
    EXPECT_TRUE(disegna());
    EXPECT_EQ(qz::StatoProgramma.ATTUALEBIL, 1);
    EXPECT_EQ(qz::LEGGI_INI("ATTUALEBIL"), "1");
    EXPECT_EQ(barra.InfoBilSel(0)->text(), " N.  1 ");
    EXPECT_EQ(qz::Connessione.IP, "192.168.1.100");
    EXPECT_EQ(qz::Connessione.Porta, "1001");
}

TEST_F(BarraInfo, NoScaleAtAllKeepsTheLastScaleLoaded)
{
    // This first draw loads scale 1 into the globals. After the DELETE they must still hold it,
    // though ATTUALEBIL goes from 5 to 1 and the draw reports false.
    ASSERT_TRUE(disegna());
    qz::Archivio.DB->execute("DELETE FROM BILANCE");
    qz::StatoProgramma.ATTUALEBIL = 5;
    EXPECT_FALSE(disegna());
    EXPECT_EQ(qz::StatoProgramma.ATTUALEBIL, 1);
    EXPECT_EQ(barra.InfoBilSel(0)->text(), "");
    EXPECT_EQ(barra.InfoBilSel(1)->text(), " Nessuna bilancia non trovata! ");
    EXPECT_EQ(barra.InfoBilSel(2)->text(), "");
    EXPECT_EQ(qz::BilanciaCorrente.ID, 1);
    EXPECT_EQ(qz::Connessione.IP, "192.168.1.100");
    // Callers without a bar learn the same.
    EXPECT_FALSE(qz::SET_INFO(qz::StatoProgramma.ATTUALEDB, 1, "MARIO"));
}

TEST_F(BarraInfo, TextsAndButtonsFollowEachOtherLeftToRight)
{
    // Each text starts 32 pixels right of its button, and the next button comes 40 past the text's
    // end: a path 50 pixels wide would put the second button at 34 + 50 + 40 = 124 and its text at
    // 156.
    const QFontMetrics fm(barra.font());
    for (const QString& db : {QStringLiteral("C:/A.MDB"), QString(200, QLatin1Char('X'))}) {
        for (int16_t banco : {int16_t(1), int16_t(9)}) {
            SCOPED_TRACE(banco);
            ASSERT_TRUE(barra.SET_INFO(db, banco, "MARIO"));
            // Counter 9 is expected to print a single blank as description, which still has a
            // width and so moves what follows.
            const QString desc = banco == 1 ? QStringLiteral("BANCO SALUMI") : QStringLiteral(" ");
            const auto testi = barra.testiStampati();
            ASSERT_EQ(testi.size(), 3);
            EXPECT_EQ(testi[0].second, db);
            EXPECT_EQ(testi[1].second, desc);
            EXPECT_EQ(testi[2].second, "MARIO");
            EXPECT_EQ(barra.BINFO(0)->pos(), QPoint(2, 2));
            EXPECT_EQ(testi[0].first, QPoint(34, 10));
            const int x1 = 34 + fm.horizontalAdvance(db) + 40;
            EXPECT_EQ(barra.BINFO(1)->pos(), QPoint(x1, 2));
            EXPECT_EQ(testi[1].first, QPoint(x1 + 32, 10));
            const int x2 = x1 + 32 + fm.horizontalAdvance(desc) + 40;
            EXPECT_EQ(barra.BINFO(2)->pos(), QPoint(x2, 2));
            EXPECT_EQ(testi[2].first, QPoint(x2 + 32, 10));
            const int x3 = x2 + 32 + fm.horizontalAdvance("MARIO") + 40;
            EXPECT_EQ(barra.BINFO(3)->pos(), QPoint(x3, 2));
            EXPECT_EQ(barra.InfoBilSel(0)->pos(), QPoint(x3 + 35, 10));
            // QRect::right is left + width - 1, hence the + 1 before the gap of 10.
            EXPECT_EQ(barra.InfoBilSel(1)->x(), barra.InfoBilSel(0)->geometry().right() + 1 + 10);
            EXPECT_EQ(barra.InfoBilSel(2)->x(), barra.InfoBilSel(1)->geometry().right() + 1 + 10);
            EXPECT_EQ(barra.BINFO(4)->x(), barra.InfoBilSel(2)->geometry().right() + 1 + 100);
            EXPECT_EQ(barra.BINFO(5)->x(), barra.BINFO(4)->x() + 35);
            EXPECT_GE(barra.InfoBilSel(0)->width(), fm.horizontalAdvance(" N.  1 "));
            EXPECT_EQ(barra.BINFO(0)->size(), QSize(30, 30));
        }
    }
}

TEST_F(BarraInfo, FirstScaleOfACounter)
{
    // Scale 6 goes in before 4, so the expected 4 is the lowest ID and not the first one inserted.
    qz::Archivio.DB->execute("INSERT INTO BILANCE (ID, NBanco, Modello, Porta, IP) VALUES (?, 2, 1, 1001, ?)",
                             {6, "10.0.0.6"});
    qz::Archivio.DB->execute("INSERT INTO BILANCE (ID, NBanco, Modello, Porta, IP) VALUES (?, 2, 1, 1001, ?)",
                             {4, "10.0.0.4"});
    qz::SELEZIONA_PRIMA_BILANCIA(2);
    EXPECT_EQ(qz::StatoProgramma.BANCO, 2);
    EXPECT_EQ(qz::StatoProgramma.ATTUALEBIL, 4);
    EXPECT_EQ(qz::LEGGI_INI("ATTUALEBIL"), "4");

    qz::SELEZIONA_PRIMA_BILANCIA(3);   // no scale: nothing changes
    EXPECT_EQ(qz::StatoProgramma.BANCO, 2);
    EXPECT_EQ(qz::StatoProgramma.ATTUALEBIL, 4);
}

TEST_F(BarraInfo, ClosedDatabaseDrawsNothingAndLoadsNothing)
{
    ASSERT_TRUE(disegna());
    const QString prima = barra.InfoBilSel(0)->text();
    qz::CHIUDE_DB();
    // A mark that no scale has: it would be overwritten if SET_INFO loaded connection data despite
    // the closed database.
    qz::Connessione.IP = "10.9.9.9";
    EXPECT_FALSE(barra.SET_INFO("ALTRO", 1, "LUIGI"));
    EXPECT_EQ(barra.InfoBilSel(0)->text(), prima);
    EXPECT_EQ(barra.testiStampati().value(2).second, "MARIO");
    EXPECT_EQ(qz::Connessione.IP, "10.9.9.9");
}

} // namespace
