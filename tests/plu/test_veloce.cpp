// The quick price change on a real database: loading, the keys of the
// grid, applying with the change marks, cancelling and the hand-over to the
// transmit window (also a real offline run of it).
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "database.h"
#include "f_veloce.h"
#include "ftx.h"
#include "helper_archivio.h"
#include "ini.h"
#include "plu_record.h"
#include "state.h"

// Readable failures for Qt strings.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }
// Google Test finds these printers through the namespace of the argument type, hence the Qt
// namespace macros around them. A list of "a" and "b" prints as [a|b].
inline void PrintTo(const QStringList& l, std::ostream* os) { *os << '[' << l.join(QStringLiteral("|")).toStdString() << ']'; }
QT_END_NAMESPACE

namespace {

// A mask has one character per field: position n, counted from 1, is index n - 1, and "1" marks
// the field as changed.
const QString kZeri(30, u'0');
const QString kUni(30, u'1');
// Thirty "0" with "1" at 1, 3, 5, 19 and 20.
QString mascheraVeloce()
{
    QString m = kZeri;
    for (int p : {1, 3, 5, 19, 20})
        m[p - 1] = u'1';
    return m;
}

// Each test gets its own fixture, so its own database with the same three articles. They differ on
// purpose: 1 is plain, 2 has changes still to be sent, 3 has a negative price and a batch mode
// whose text the grid does not show.
class Veloce : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp and keeps the test body from running on a database that
        // did not open.
        ASSERT_TRUE(db.ok());
        qz::IMPOSTA_COLORI();
        db.domande.asked.clear();
        plu(1, "MELE", 1.5, 0, "");
        // Blanks around both texts, a third decimal in the price and all thirty marks set: the
        // tests use these to tell what is trimmed, rounded for display only, or kept.
        plu(2, "  PERE  ", 12.345f, 3, "  L123  ", kUni, 1);
        plu(3, "UVA", -5, 1, "X");
    }
    // The handler is static and outlives the window, while a test's lambda may hold references to
    // its locals. Clearing it keeps the next test from calling into a dead stack frame.
    void TearDown() override { qz::F_VELOCE::setApriTrasmissione({}); }

    void plu(int cod, const char* descrizione, double prezzo, int tipoLotto, const char* lotto,
             const QString& maschera = QString(30, u'0'), int variato = 0)
    {
        db.inserisci(db.tabellaBanco("PLU_"), {{"Cod", cod},
                                               {"Descrizione1", QString::fromUtf8(descrizione)},
                                               {"Prezzo", prezzo},
                                               {"TipoLotto", tipoLotto},
                                               {"Lotto", QString::fromUtf8(lotto)},
                                               {"FlgVariato", variato},
                                               {"CampiModificati", maschera}});
    }
    // Column and table names cannot be bound as SQL parameters, so they go into the text; only the
    // code is bound.
    QVariant campo(int cod, const char* colonna) const
    {
        return qz::Archivio.DB->scalar(
            QStringLiteral("SELECT %1 FROM %2 WHERE Cod = ?").arg(colonna, db.tabellaBanco("PLU_")), {cod});
    }
    int variati() const { return qz::Archivio.DB->scalar("SELECT COUNT(*) FROM VARIATI").toInt(); }

    // The caller owns the window. In a loop it is destroyed at the end of each pass, so each case
    // loads the grid afresh from the database.
    std::unique_ptr<qz::F_VELOCE> apri()
    {
        auto w = std::make_unique<qz::F_VELOCE>();
        w->show();
        return w;
    }
    // A missing item gives a null string, which compares equal to "", so an expected "" covers
    // both an empty cell and one without an item.
    static QString cella(qz::F_VELOCE& w, int r, int c)
    {
        auto* it = w.LISTA()->item(r, c);
        return it ? it->text() : QString();
    }
    static bool gialla(qz::F_VELOCE& w, int r, int c)
    {
        auto* it = w.LISTA()->item(r, c);
        return it && it->background().color() == QColor(255, 255, 0);
    }
    // Types into a cell as the user does: current cell, then the keys.
    static void scrivi(qz::F_VELOCE& w, int r, int c, const QString& testo)
    {
        w.LISTA()->setCurrentCell(r, c);
        for (QChar ch : testo)
            QTest::keyClick(w.LISTA(), ch.toLatin1() ? ch.toLatin1() : 'a');
    }
    static void tasto(qz::F_VELOCE& w, int r, int c, Qt::Key k)
    {
        w.LISTA()->setCurrentCell(r, c);
        QTest::keyClick(w.LISTA(), k);
    }
    // Sends only the press, with key code 0 and the character as text. That way characters with no
    // key of their own, such as U+4E2D, can be tried too. sendEvent returns after the event is
    // handled, so the cell can be checked at once.
    static void carattere(qz::F_VELOCE& w, int r, int c, QChar ch)
    {
        w.LISTA()->setCurrentCell(r, c);
        QKeyEvent e(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w.LISTA(), &e);
    }

    qztest::ArchivioProva db;
};

TEST_F(Veloce, LoadsEveryArticleAndEmptiesVariati)
{
    // A row left over from an earlier session; opening the window has to remove it.
    db.inserisci("VARIATI", {{"Codice", 9}});
    auto w = apri();
    EXPECT_EQ(w->windowTitle(), "CAMBIO PREZZI RAPIDO");
    EXPECT_EQ(w->testoStato(), "  Articoli inseriti : 3");
    EXPECT_EQ(variati(), 0);
    // Row 0 of the table holds the headings, so three articles make four rows and, with these
    // codes, article n sits in row n.
    ASSERT_EQ(w->LISTA()->rowCount(), 4);
    // Prices get two decimals and a comma: 12.345 shows as 12,35. The description keeps its blanks
    // while the batch loses them, and the stored batch "X" of article 3 stays hidden because of
    // its mode 1.
    const char* attese[4][4] = {{"CODICE", "DESCRIZIONE", "PREZZO", "LOTTO"},
                                {"1", "MELE", "1,50", ""},
                                {"2", "  PERE  ", "12,35", "L123"},
                                {"3", "UVA", "-5,00", ""}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(cella(*w, r, c), QString::fromUtf8(attese[r][c])) << r << "," << c;
    EXPECT_EQ(w->LISTA()->item(0, 0)->foreground().color(), QColor(Qt::white));
    EXPECT_EQ(w->BT(0)->text(), "Salva");
    EXPECT_EQ(w->BT(1)->text(), "Annulla Mod.");
    EXPECT_EQ(w->BT(2)->text(), "Trasmetti");
}

TEST_F(Veloce, EmptyTableShowsTheHeaderAlone)
{
    qz::Archivio.DB->execute(QStringLiteral("DELETE FROM %1").arg(db.tabellaBanco("PLU_")));
    auto w = apri();
    EXPECT_EQ(w->LISTA()->rowCount(), 1);
    EXPECT_EQ(w->testoStato(), "  Articoli inseriti : 0");
    // Answers are queued before the click, because the question is asked while the click is being
    // handled.
    db.domande.answer(qz::vbYes);
    w->BT(0)->click();
    // The whole list is compared: with no articles the save asks its one question and reports no
    // error.
    EXPECT_EQ(db.domande.asked, QStringList{"Applico le modifiche?"});
}

// Digits enter from the right, in hundredths: on 1,50 the key 3 gives 150 * 10 + 3 = 1503, shown
// as 15,03. Backspace and Delete both clear the price to zero instead of removing one digit.
TEST_F(Veloce, PriceCellWorksLikeACashRegister)
{
    struct Caso {
        const char* tasti; // 'B' = Backspace, 'D' = Delete
        const char* atteso;
    } casi[] = {
        {"B", "0,00"}, {"B1", "0,01"}, {"B12", "0,12"}, {"B125", "1,25"}, {"B1250", "12,50"},
        {"3", "15,03"}, {"x", "1,50"}, {"D7", "0,07"},
        // Beyond 99999,99 a digit is ignored.
        {"B99999999", "99999,99"},
    };
    // Nothing is saved here, so each new window starts again from 1,50 and with VARIATI empty.
    for (const Caso& k : casi) {
        auto w = apri();
        for (const char* p = k.tasti; *p; ++p) {
            if (*p == 'B')
                tasto(*w, 1, 2, Qt::Key_Backspace);
            else if (*p == 'D')
                tasto(*w, 1, 2, Qt::Key_Delete);
            else
                carattere(*w, 1, 2, QLatin1Char(*p));
        }
        // In the last case the seventh 9 reaches 99999,99 and the eighth is dropped. The "x"
        // leaves 1,50 as it was.
        EXPECT_EQ(cella(*w, 1, 2), k.atteso) << k.tasti;
        // Every key on the price cell notes the row, a letter too.
        EXPECT_EQ(variati(), 1) << k.tasti;
        // An edit colours the description, price and batch of its row together, whichever of them
        // was typed into.
        EXPECT_TRUE(gialla(*w, 1, 1) && gialla(*w, 1, 2) && gialla(*w, 1, 3)) << k.tasti;
        EXPECT_FALSE(gialla(*w, 2, 1));
    }
}

TEST_F(Veloce, TextCellsTakeCodes32To176AtTheirEnd)
{
    auto w = apri();
    carattere(*w, 1, 1, u'X');
    carattere(*w, 1, 1, QChar(0xB0));  // code 176: taken
    carattere(*w, 1, 1, QChar(0xE0));  // code 224: refused
    carattere(*w, 1, 1, QChar(0x4E2D)); // not in the code page
    EXPECT_EQ(cella(*w, 1, 1), QString::fromUtf8("MELEX°"));
    // In a text cell Backspace takes off the last character only, unlike in the price cell.
    tasto(*w, 1, 1, Qt::Key_Backspace);
    EXPECT_EQ(cella(*w, 1, 1), "MELEX");
    // Row 0 and column 0 take nothing.
    carattere(*w, 0, 1, u'Z');
    carattere(*w, 1, 0, u'9');
    EXPECT_EQ(cella(*w, 0, 1), "DESCRIZIONE");
    EXPECT_EQ(cella(*w, 1, 0), "1");
    // Several keys on the same article leave a single row in VARIATI, and the key on the heading
    // row adds none.
    EXPECT_EQ(variati(), 1);
}

TEST_F(Veloce, SalvaMarksEditedArticlesAndLeavesTheOthersMarks)
{
    auto w = apri();
    // Backspace brings the price to 0,00; then 2, 0, 0 make 0,02, 0,20 and 2,00.
    tasto(*w, 1, 2, Qt::Key_Backspace);
    for (char c : {'2', '0', '0'})
        carattere(*w, 1, 2, QLatin1Char(c));
    // Refusing leaves the grid edits in place, so the second click can still apply them without
    // typing again.
    db.domande.answer(qz::vbNo);
    w->BT(0)->click();
    EXPECT_FLOAT_EQ(campo(1, "Prezzo").toFloat(), 1.5f) << "No applies nothing";

    db.domande.answer(qz::vbYes);
    w->BT(0)->click();
    EXPECT_FLOAT_EQ(campo(1, "Prezzo").toFloat(), 2.0f);
    EXPECT_EQ(campo(1, "CampiModificati").toString(), mascheraVeloce());
    EXPECT_EQ(campo(1, "FlgVariato").toInt(), 1);
    // Article 2 had changes from the article editor, not yet sent: they
    // stay marked; article 3 stays as it was too.
    EXPECT_EQ(campo(2, "CampiModificati").toString(), kUni);
    EXPECT_EQ(campo(2, "FlgVariato").toInt(), 1);
    // The grid shows 12,35 for this article; the stored 12.345 proves that the rounded display
    // value was not written back.
    EXPECT_FLOAT_EQ(campo(2, "Prezzo").toFloat(), 12.345f);
    EXPECT_EQ(campo(3, "CampiModificati").toString(), kZeri);
    EXPECT_EQ(campo(3, "FlgVariato").toInt(), 0);
    // The grid and VARIATI stay: a second Salva writes the same marks.
    EXPECT_EQ(variati(), 1);
    db.domande.answer(qz::vbYes);
    w->BT(0)->click();
    EXPECT_EQ(campo(1, "CampiModificati").toString(), mascheraVeloce());
}

TEST_F(Veloce, SalvaWritesOnlyTheCellsChangedInTheGrid)
{
    // The grid is loaded before the update below, so it still shows 1,50 while the database holds
    // 9. Writing whole rows would put the old price back.
    auto w = apri();
    // Meanwhile the article editor changes article 1's price.
    qz::Archivio.DB->execute(QStringLiteral("UPDATE %1 SET Prezzo = 9 WHERE Cod = 1").arg(db.tabellaBanco("PLU_")));
    carattere(*w, 1, 1, u'S');                 // description of 1 only
    carattere(*w, 3, 3, u'Z');                 // batch of 3, whose batch is no text
    tasto(*w, 2, 1, Qt::Key_Backspace);        // description of 2
    carattere(*w, 2, 3, u'9');                 // batch of 2 (text batch)
    db.domande.answer(qz::vbYes);
    w->BT(0)->click();

    EXPECT_EQ(campo(1, "Descrizione1").toString(), "MELES");
    EXPECT_FLOAT_EQ(campo(1, "Prezzo").toFloat(), 9.0f) << "an untouched price cell keeps the stored price";
    // The grid held "  PERE " after the Backspace; the blanks around it go when it is saved.
    EXPECT_EQ(campo(2, "Descrizione1").toString(), "PERE") << "trimmed";
    EXPECT_FLOAT_EQ(campo(2, "Prezzo").toFloat(), 12.345f);
    EXPECT_EQ(campo(2, "Lotto").toString(), "L1239");
    EXPECT_FLOAT_EQ(campo(3, "Prezzo").toFloat(), -5.0f) << "the sign stays";
    EXPECT_EQ(campo(3, "Lotto").toString(), "X") << "batch mode 1: the cell is not stored";
    // Article 3 is marked and flagged although its typed batch was not stored: the marks follow
    // the edited row, not the stored value.
    for (int cod : {1, 3})
        EXPECT_EQ(campo(cod, "CampiModificati").toString(), mascheraVeloce()) << cod;
    EXPECT_EQ(campo(2, "CampiModificati").toString(), kUni) << "its marks not yet sent stay";
    for (int cod : {1, 2, 3})
        EXPECT_EQ(campo(cod, "FlgVariato").toInt(), 1) << cod;
}

// A change saved in the article editor and not yet sent keeps its marks
// when the quick change saves the same article: both reach "Solo Variati".
TEST_F(Veloce, SalvaAddsItsMarksToThoseNotYetSent)
{
    // The article editor saves a tare for article 1: position 7 only.
    db.completaPlu(1);
    // Passed by reference to CARICA_PLU, which sets it to false when the article exists; SALVA_PLU
    // then gets it back to update rather than insert.
    bool nuovo = true;
    qz::CARICA_PLU(1, nuovo);
    ASSERT_FALSE(nuovo);
    // The record travels through the shared DatiPlu, so it must be loaded before this one field is
    // changed and saved.
    qz::DatiPlu.Tara = 250;
    qz::SALVA_PLU(nuovo);
    QString tara = kZeri;
    tara[6] = u'1';
    ASSERT_EQ(campo(1, "CampiModificati").toString(), tara);

    QString unione = mascheraVeloce();
    // The quick change marks 1, 3, 5, 19 and 20; with the tare at position 7 the union has six
    // marks.
    unione[6] = u'1';
    // Old marks count only while FlgVariato is 1: the same tare mask is kept in the first case and
    // dropped in the third. A mask that is not thirty characters of "0" and "1" is replaced, not
    // merged.
    const struct {
        const char* caso;
        QString prima;
        int variato;
        QString attesa;
    } casi[] = {
        {"the editor's tare", tara, 1, unione},
        {"all marked", kUni, 1, kUni},
        {"marks already sent", tara, 0, mascheraVeloce()},
        {"a mask of another form", QStringLiteral("1X"), 1, mascheraVeloce()},
    };
    for (const auto& c : casi) {
        // Mask and flag are set anew for each case, but the price is not: it goes from 1,50 to
        // 150,30 and 15030,30, after which more digits are refused. The marks do not depend on
        // that, since a refused digit still notes the row.
        qz::Archivio.DB->execute(
            QStringLiteral("UPDATE %1 SET CampiModificati = ?, FlgVariato = ? WHERE Cod = 1").arg(db.tabellaBanco("PLU_")),
            {c.prima, c.variato});
        auto w = apri();
        for (char ch : {'3', '0'})
            carattere(*w, 1, 2, QLatin1Char(ch));
        db.domande.answer(qz::vbYes);
        w->BT(0)->click();
        EXPECT_EQ(campo(1, "CampiModificati").toString(), c.attesa) << c.caso;
        EXPECT_EQ(campo(1, "FlgVariato").toInt(), 1) << c.caso;
        // The quick change has no tare column, so the value saved by the editor has to survive.
        EXPECT_FLOAT_EQ(campo(1, "Tara").toFloat(), 250.0f) << c.caso;
    }
}

TEST_F(Veloce, ATextLongerThanItsColumnIsRefusedNotCut)
{
    // A description padded to its 50 characters, as an old import stored it.
    const QString padded = QString("CAFFE").leftJustified(50, u' ');
    qz::Archivio.DB->execute(QStringLiteral("UPDATE %1 SET Descrizione1 = ? WHERE Cod = 1").arg(db.tabellaBanco("PLU_")),
                             {padded});
    auto w = apri();
    // The 51st character. As it is not a blank, trimming cannot bring the text back within the
    // limit.
    carattere(*w, 1, 1, u'X');
    // A valid edit on another article, to show that one text too long holds back the whole save.
    carattere(*w, 3, 2, u'7');
    db.domande.answer(qz::vbYes);
    w->BT(0)->click();
    EXPECT_EQ(db.domande.asked.last(),
              "Articolo n. 1, Descrizione Rigo 1:\r\nTesto troppo lungo!\r\nAl massimo 50 caratteri.");
    EXPECT_EQ(campo(1, "Descrizione1").toString(), padded);
    EXPECT_FLOAT_EQ(campo(3, "Prezzo").toFloat(), -5.0f) << "nothing written";
    // The last key was typed in row 3, so the window itself has moved the cursor to the refused
    // cell.
    EXPECT_EQ(w->LISTA()->currentRow(), 1);
    EXPECT_EQ(cella(*w, 1, 1), padded + "X") << "the typed letter stays in the grid";
    // Within 50 characters the text is taken whole.
    tasto(*w, 1, 1, Qt::Key_Backspace);
    // Two Backspaces take 51 characters to 49, and the new X makes exactly 50, the longest text
    // accepted.
    tasto(*w, 1, 1, Qt::Key_Backspace);
    carattere(*w, 1, 1, u'X');
    db.domande.answer(qz::vbYes);
    w->BT(0)->click();
    EXPECT_EQ(campo(1, "Descrizione1").toString(), padded.left(49) + "X");
}

TEST_F(Veloce, AFailingWriteWritesNothing)
{
    auto w = apri();
    carattere(*w, 1, 1, u'S');
    carattere(*w, 2, 1, u'S');
    // The trigger lets article 1 through and aborts the update of article 2, so the save fails on
    // one of its two articles.
    qz::Archivio.DB->execute(QStringLiteral("CREATE TRIGGER blocca BEFORE UPDATE ON %1 WHEN NEW.Cod = 2 "
                                            "BEGIN SELECT RAISE(ABORT, 'bloccato'); END")
                                 .arg(db.tabellaBanco("PLU_")));
    db.domande.answer(qz::vbYes);
    w->BT(0)->click();
    // Article 1 had no fault of its own; its old text shows that the articles are saved all
    // together or not at all.
    EXPECT_EQ(campo(1, "Descrizione1").toString(), "MELE");
    EXPECT_EQ(campo(2, "CampiModificati").toString(), kUni);
    EXPECT_TRUE(db.domande.asked.last().startsWith("ERRORE!\r\n"));
    EXPECT_TRUE(db.righeLogTx().join('\n').contains("ERRORE |"));
}

TEST_F(Veloce, AnnullaReloadsAndEmptiesVariati)
{
    auto w = apri();
    carattere(*w, 1, 1, u'S');
    db.domande.answer(qz::vbYes);
    w->BT(0)->click();
    db.domande.answer(qz::vbNo);
    w->BT(1)->click();
    // Answering No keeps the noted row. It is also still there after the Salva above, which does
    // not empty VARIATI.
    EXPECT_EQ(variati(), 1);
    db.domande.answer(qz::vbYes);
    w->BT(1)->click();
    EXPECT_EQ(variati(), 0);
    EXPECT_FALSE(gialla(*w, 1, 1));
    // Annulla reads the database again, so it drops only what was not saved: the S applied before
    // stays.
    EXPECT_EQ(cella(*w, 1, 1), "MELES");
    // The next Salva leaves the marks the first one set: they are still
    // to be sent.
    db.domande.answer(qz::vbYes);
    // VARIATI is empty now, so this save has no article to work on, though it still asks.
    w->BT(0)->click();
    EXPECT_EQ(campo(1, "CampiModificati").toString(), mascheraVeloce());
    EXPECT_EQ(campo(1, "FlgVariato").toInt(), 1);
    EXPECT_EQ(db.domande.asked,
              (QStringList{"Applico le modifiche?", "Annulla le modifiche?", "Annulla le modifiche?",
                           "Applico le modifiche?"}));
}

TEST_F(Veloce, TrasmettiHandsThePluRequestOver)
{
    // Buttons 1 and 2 open the transmit window, for all articles or the changed ones; 3 and 0 open
    // nothing. Saving is a separate choice made before.
    struct Caso {
        int salva;      // answer to "Salvo prima di inviare?"
        int scelta;     // button of "Trasmetto PLU..."
        bool aperta;
        int selezione;
    } casi[] = {
        {qz::vbNo, 1, true, qz::SEL_TUTTI},
        {qz::vbYes, 2, true, qz::SEL_PLU_VARIATI},
        {qz::vbNo, 3, false, 0},
        {qz::vbNo, 0, false, 0},
    };
    for (const Caso& k : casi) {
        // The second case saves MELES, so the description is put back before each window loads it.
        qz::Archivio.DB->execute(
            QStringLiteral("UPDATE %1 SET Descrizione1 = 'MELE' WHERE Cod = 1").arg(db.tabellaBanco("PLU_")));
        auto w = apri();
        carattere(*w, 1, 1, u'S');
        int aperture = 0;
        QWidget* proprietario = nullptr;
        qz::RichiestaT data;
        // Stands in for the transmit window and records the request. It refers to locals of this
        // pass, and each pass sets a new one before its click.
        qz::F_VELOCE::setApriTrasmissione([&](QWidget* o, const qz::RichiestaT& r) {
            ++aperture;
            proprietario = o;
            data = r;
        });
        db.domande.asked.clear();
        db.domande.answer(k.salva);
        db.domande.answer(k.scelta);
        w->BT(2)->click();
        EXPECT_EQ(db.domande.asked, (QStringList{"Salvo prima di inviare?", "Trasmetto PLU..."})) << k.scelta;
        EXPECT_EQ(aperture, k.aperta ? 1 : 0) << k.scelta;
        // Answering No to the save does not stop the hand-over; it only leaves the typed S out of
        // the database.
        EXPECT_EQ(campo(1, "Descrizione1").toString(), k.salva == qz::vbYes ? "MELES" : "MELE");
        if (k.aperta) {
            EXPECT_EQ(data.Tipo, qz::TIPO_PLU);
            EXPECT_EQ(data.Selezione, k.selezione);
            EXPECT_EQ(data.IdBilDest, 0);
            EXPECT_EQ(proprietario, w.get());
        }
    }
}

TEST_F(Veloce, SoloVariatiThroughTheTransmitWindowSendsTheEditedFields)
{
    // Scale 1 gets an address on this machine and is made the current one. With no handler set,
    // Trasmetti opens the real window.
    db.aggiorna("BILANCE", "ID", 1, {{"IP", "127.0.0.1"}, {"Porta", 1001}});
    qz::SCRIVI_INI("ATTUALEBIL", "1");
    auto w = apri();
    tasto(*w, 1, 2, Qt::Key_Backspace);
    carattere(*w, 1, 2, u'7');
    // The transmit window, once its run is over, is closed as the user would.
    bool chiusa = false;
    // The click on Trasmetti returns only after the transmit window has closed, so the timer must
    // be running before it and fires from within that wait.
    QTimer sorveglia;
    QObject::connect(&sorveglia, &QTimer::timeout, [&] {
        // Closes the window only when at least one run has ended and none is under way; closing
        // earlier would cut the transmission short.
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* f = qobject_cast<qz::FTX*>(t); f && f->isVisible() && f->corseFinite() > 0 && !f->inCorso()) {
                f->close();
                chiusa = true;
            }
    });
    sorveglia.start(10);
    db.domande.answer(qz::vbYes); // save first
    db.domande.answer(2);         // "Solo Variati"
    w->BT(2)->click();
    sorveglia.stop();
    EXPECT_TRUE(chiusa);
    // Five fields of article 1 went out, and article 2's pending changes
    // from the article editor with them; then every mark was cleared.
    const auto coda = db.coda();
    int primo = 0, secondo = 0;
    for (const QByteArray& m : coda) {
        // Six characters from index 2 of a message hold the article code padded with zeros; each
        // match adds 1.
        primo += m.mid(2, 6) == "000001";
        secondo += m.mid(2, 6) == "000002";
    }
    EXPECT_EQ(primo, 5) << db.domande.asked.join("|").toStdString();
    EXPECT_GT(secondo, 0);
    // No message belongs to another article, so the unchanged article 3 was not sent.
    EXPECT_EQ(primo + secondo, coda.size());
    EXPECT_FLOAT_EQ(campo(1, "Prezzo").toFloat(), 0.07f);
    for (int cod : {1, 2, 3}) {
        EXPECT_EQ(campo(cod, "CampiModificati").toString(), kZeri) << cod;
        EXPECT_EQ(campo(cod, "FlgVariato").toInt(), 0) << cod;
    }
}

} // namespace
