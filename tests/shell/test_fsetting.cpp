// The settings dialog on a real settings file, and what the next start makes of it.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "database.h"
#include "f_setting.h"
#include "ini.h"
#include "startup.h"
#include "state.h"
#include "testsupport.h"

namespace {

// Types into the settings dialog with simulated keys and clicks, then compares ORBCFG.INI with
// what was typed. Two tests go on to run AVVIO_PROGRAMMA, which reads the saved file and decides
// which values to accept. Saving is expected to change only the file, so a value is followed first
// there and then, after a start, in qz::Setting.
class DialogoSetting : public ::testing::Test {
protected:
    void SetUp() override
    {
        qz::setFineProgramma([] {});
        // CODICE_SETTING has no row in the dialog; it is here to show that a save keeps the keys
        // it does not edit.
        pf.write("ORBCFG.INI", "NUM_RICETTE=2000\r\nFLG_OBBLIGA_SAVE=1\r\nFLG_DISABLE_CHECKIP=0\r\n"
                               "CODICE_SETTING=77\r\n");
    }
    void TearDown() override
    {
        qz::CHIUDE_DB();
        qz::setFineProgramma({});
    }
    static void scrivi(QLineEdit* t, const QString& testo)
    {
        // Selecting and deleting first makes the typed text replace the old one; with an empty
        // testo the box simply stays empty.
        t->selectAll();
        QTest::keyClick(t, Qt::Key_Delete);
        QTest::keyClicks(t, testo);
    }

    qztest::ProgramFolder pf;
    qztest::ScriptedDomande dom;
};

TEST_F(DialogoSetting, OpensWithTheThreeRowsInUse)
{
    qz::F_SETTING d;
    d.show();
    EXPECT_EQ(d.windowTitle(), "SETTING QZ");
    EXPECT_EQ(d.size(), QSize(672, 502));
    const char* etichette[] = {"NUMERO MAX RICETTE", "OBBLIGA SALVATAGGIO (1=SI)", "DISAB. CONTROLLO IP (1=SI)"};
    const char* valori[] = {"2000", "1", "0"};
    // The arrays hold three entries, so each ternary must test n before indexing them.
    for (int n = 0; n < 7; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(d.LBL(n)->isVisible(), n < 3);
        EXPECT_EQ(d.TXT(n)->isVisible(), n < 3);
        EXPECT_EQ(d.LBL(n)->text(), n < 3 ? etichette[n] : "");
        EXPECT_EQ(d.TXT(n)->text(), n < 3 ? valori[n] : "");
        // Rows stand 25 pixels apart: n = 0 gives 15, n = 1 gives 40, n = 6 gives 165.
        EXPECT_EQ(d.LBL(n)->y(), (225 + 375 * n) / 15);
        EXPECT_TRUE(d.LBL(n)->alignment() & Qt::AlignRight);
    }
    EXPECT_EQ(d.TXT(0)->palette().color(QPalette::Text), QColor(Qt::red));
    EXPECT_EQ(d.Cmd(0)->text(), "Salva");
    EXPECT_EQ(d.Cmd(1)->text(), "Annulla");
}

TEST_F(DialogoSetting, SaveWritesTheBoxesTrimmedAndTheNextStartJudgesThem)
{
    qz::Setting.NUM_RICETTE = 2000;
    qz::Setting.FLG_OBBLIGA_SAVE = true;
    {
        qz::F_SETTING d;
        d.show();
        scrivi(d.TXT(0), "  2500 ");
        scrivi(d.TXT(1), "si");
        scrivi(d.TXT(2), "");
        QTest::mouseClick(d.Cmd(0), Qt::LeftButton);
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    const QString ini = QString::fromLatin1(pf.read("ORBCFG.INI"));
    EXPECT_TRUE(ini.contains("NUM_RICETTE=2500\r\n"));
    EXPECT_TRUE(ini.contains("FLG_OBBLIGA_SAVE=SI\r\n"));
    EXPECT_TRUE(ini.contains("FLG_DISABLE_CHECKIP=\r\n"));
    EXPECT_TRUE(ini.contains("CODICE_SETTING=77\r\n"));
    // Nothing changes in the running program.
    EXPECT_EQ(qz::Setting.NUM_RICETTE, 2000);
    EXPECT_TRUE(qz::Setting.FLG_OBBLIGA_SAVE);

    // The next start.
    dom.answerFile(pf.file("ARCHIVIO.MDB"));
    ASSERT_TRUE(qz::AVVIO_PROGRAMMA());
    // The start falls back to 500 in memory but leaves 2500 in the file, while the two flags,
    // saved as "SI" and empty, are rewritten there as "0".
    EXPECT_EQ(qz::Setting.NUM_RICETTE, 500);
    EXPECT_FALSE(qz::Setting.FLG_OBBLIGA_SAVE);
    EXPECT_FALSE(qz::Setting.FLG_DISABLE_CHECKIP);
    EXPECT_EQ(qz::LEGGI_INI("NUM_RICETTE"), "2500");
    EXPECT_EQ(qz::LEGGI_INI("FLG_OBBLIGA_SAVE"), "0");
    EXPECT_EQ(qz::LEGGI_INI("FLG_DISABLE_CHECKIP"), "0");
}

TEST_F(DialogoSetting, TwoThousandRecipesAfterTheNextStart)
{
    // Starting from 500 and without the flag keys, the file can only yield 2000 and a set flag if
    // the save wrote them.
    pf.write("ORBCFG.INI", "NUM_RICETTE=500\r\n");
    {
        qz::F_SETTING d;
        scrivi(d.TXT(0), "2000");
        scrivi(d.TXT(1), "1");
        d.salva();
    }
    dom.answerFile(pf.file("ARCHIVIO.MDB"));
    ASSERT_TRUE(qz::AVVIO_PROGRAMMA());
    EXPECT_EQ(qz::Setting.NUM_RICETTE, 2000);
    EXPECT_TRUE(qz::Setting.FLG_OBBLIGA_SAVE);
}

TEST_F(DialogoSetting, CancelAndCloseBoxWriteNothing)
{
    // Compared byte for byte after both ways out: modo 0 presses Annulla, modo 1 closes the
    // window.
    const QByteArray prima = pf.read("ORBCFG.INI");
    for (int modo = 0; modo < 2; ++modo) {
        qz::F_SETTING d;
        d.show();
        scrivi(d.TXT(0), "9999");
        scrivi(d.TXT(1), "X");
        if (modo == 0)
            QTest::mouseClick(d.Cmd(1), Qt::LeftButton);
        else
            d.close();
        EXPECT_EQ(d.result(), QDialog::Rejected);
        EXPECT_EQ(pf.read("ORBCFG.INI"), prima);
    }
}

} // namespace
