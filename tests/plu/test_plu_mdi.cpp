// The PLU windows inside the real main window, driven with the mouse: the
// result list and its print, the save checks of the article editor, and a
// change of counter under each window that holds a counter's rows.
#include "test_plu_comune.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTreeWidget>

#include "banchi.h"
#include "f_merceologici.h"
#include "f_veloce.h"
#include "plu.h"
#include "registra_plu.h"
#include "registra_plu2.h"
#include "report.h"

using namespace plutest;
using qz::Plu;

namespace {

class PluMdi : public ProgrammaPlu {
protected:
    void SetUp() override
    {
        ProgrammaPlu::SetUp();
        registrate << qz::Finestra::F_MERCEOLIGICI << qz::Finestra::F_VELOCE;
        qz::REGISTRA_PLU();
        qz::REGISTRA_PLU2();
        qz::setApriReport([this](const QString& percorso) { aperti << percorso; });
        principale();
    }
    void TearDown() override
    {
        qz::setApriReport({});
        Plu::setApriTrasmissione({});
        qz::F_VELOCE::setApriTrasmissione({});
        ProgrammaPlu::TearDown();
    }

    static QVariant valore(const QString& sql, const QVariantList& p = {})
    {
        return qz::Archivio.DB->scalar(sql, p);
    }
    static void esegui(const QString& sql, const QVariantList& p = {}) { qz::Archivio.DB->execute(sql, p); }
    static void articolo(int banco, int cod, const QString& nome, double prezzo, int variato = 0)
    {
        esegui(QStringLiteral("INSERT INTO PLU_%1 (Cod, Descrizione1, Prezzo, FlgPrezzo, CodMer, Reparto, "
                              "FlgVariato, CampiModificati) VALUES (?, ?, ?, 1, 2, 1, ?, ?)")
                   .arg(qz::suffissoBanco(int16_t(banco))),
               {cod, nome, prezzo, variato, QString(30, variato ? u'1' : u'0')});
    }
    // Counter 2 with its tables and one scale.
    static void secondoBanco()
    {
        esegui("INSERT INTO BANCHI (IdBanco, Descrizione, IDBIL01) VALUES (2, 'DUE', 2)");
        qz::CREA_TABELLE_BANCO(2);
        esegui("INSERT INTO BILANCE (ID, NBanco, Modello, Porta, IP) VALUES (2, 2, 1, 1001, '127.0.0.1')");
    }
    // Every row of a counter's table, as text: what must not change.
    static QStringList righe(const QString& tabella)
    {
        QStringList r;
        for (const QVariantList& v : qz::Archivio.DB->select(QStringLiteral("SELECT * FROM %1").arg(tabella))) {
            QStringList c;
            for (const QVariant& x : v)
                c << x.toString();
            r << c.join(u'|');
        }
        return r;
    }

    template <class W> W* apri(qz::Finestra f)
    {
        auto* w = qobject_cast<W*>(m->mostraFinestra(f));
        EXPECT_NE(w, nullptr);
        return w;
    }
    static void clic(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    Plu* editor()
    {
        Plu* p = apri<Plu>(qz::Finestra::Plu);
        EXPECT_TRUE(qztest::attendiFinche([&] { return p->focusWidget() == p->TXT(0); }));
        return p;
    }
    // Types a code and Enter, as the user opens an article.
    static void carica(Plu* p, int cod)
    {
        clic(p->TXT(0));
        QTest::keyClicks(p->TXT(0), QString::number(cod));
        QTest::keyClick(p->TXT(0), Qt::Key_Return);
    }

    QStringList aperti;
};

QString pdfTesto(const QString& percorso)
{
    QProcess p;
    p.start("pdftotext", {"-layout", percorso, "-"});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(PluMdi, StampaAndListaWorkWithTheMouse)
{
    articolo(1, 7, "MELE", 1.5);
    articolo(1, 12, "PERE", 2.25);
    articolo(1, 20, "FICHI", 3);
    Plu* p = editor();

    clic(p->BT(7));  // Lista
    ASSERT_NE(p->LISTA(), nullptr);
    EXPECT_EQ(p->LISTA()->topLevelItemCount(), 3);
    clic(p->CmdSTAMPA());
    ASSERT_EQ(aperti.size(), 1) << "the print did not run";
    EXPECT_EQ(aperti[0], qz::reportPath());
    const QString testo = pdfTesto(qz::reportPath());
    EXPECT_TRUE(testo.contains("LISTA DEI PLU")) << testo.toStdString();
    const QStringList stampate = testo.split(u'\n').filter(QRegularExpression("^\\s*(7|12|20)\\s+[A-Z]+\\s"));
    ASSERT_EQ(stampate.size(), 3) << testo.toStdString();
    EXPECT_TRUE(stampate[0].contains(QRegularExpression("^\\s*7\\s+MELE\\s+1,50\\s")));
    EXPECT_TRUE(stampate[1].contains(QRegularExpression("^\\s*12\\s+PERE\\s+2,25\\s")));
    EXPECT_TRUE(stampate[2].contains(QRegularExpression("^\\s*20\\s+FICHI\\s+3,00\\s")));
    ASSERT_NE(p->LISTA(), nullptr) << "the print leaves the list open";

    // "Lista" pressed again closes it, and stays closed.
    clic(p->BT(7));
    EXPECT_EQ(p->LISTA(), nullptr);
    EXPECT_FALSE(p->FlgLista());
    EXPECT_FALSE(p->CmdSTAMPA()->isVisible());

    // A click into a field, coming from the list, still closes it.
    clic(p->BT(7));
    ASSERT_NE(p->LISTA(), nullptr);
    clic(p->LISTA()->viewport());
    clic(p->TXT(1));
    EXPECT_EQ(p->LISTA(), nullptr);
}

TEST_F(PluMdi, TheCategoryListOpensAndClosesWithTheMouse)
{
    esegui("INSERT INTO CATEGORIE_001 (Id, Descrizione) VALUES (3, 'FRUTTA')");
    auto* c = apri<qz::F_MERCEOLIGICI>(qz::Finestra::F_MERCEOLIGICI);
    ASSERT_TRUE(qztest::attendiFinche([&] { return c->focusWidget() == c->TXT(0); }));
    clic(c->BT(4));
    ASSERT_NE(c->LISTA(), nullptr);
    EXPECT_EQ(c->LISTA()->rowCount(), 1);
    clic(c->TXT(0));
    EXPECT_NE(c->LISTA(), nullptr) << "a click into the number box leaves the list";
    clic(c->BT(4));
    EXPECT_EQ(c->LISTA(), nullptr);
}

// "Salva" pressed with the mouse while a field holds a value outside its
// range (typed without Enter): the field's range message, the focus on the
// field on its page, nothing stored, the article still shown.
TEST_F(PluMdi, SaveByMouseRefusesEachValueOutsideItsRange)
{
    articolo(1, 5, "PANE", 1);
    Plu* p = editor();
    const QString grande = QStringLiteral("Valore troppo grande!\r\nDeve essere compreso tra 0 e %1.");
    struct Caso {
        int campo;
        const char* testo;
        QString messaggio;
        int pagina;
        int salva = 3;  // "Salva", or 4 "Salva && Duplica"
    };
    const Caso casi[] = {
        {4, "10000000", grande.arg("99999,99"), 1},
        {5, "11", grande.arg(10), 1},
        {5, "99999", grande.arg(10), 1},  // too wide for the column
        {5, "12", grande.arg(10), 1, 4},
        {6, "71", grande.arg(70), 1},
        {7, "12345678", grande.arg(9999999), 1},
        {8, "11", grande.arg(10), 1},
        {9, "101", grande.arg(100), 1},
        {10, "51", grande.arg(50), 2},
        {12, "1000", grande.arg(999), 2},
        {14, "501", grande.arg(500), 2},
        {15, "501", grande.arg(500), 2},
        {16, "99999999999", grande.arg(500), 2},
        {17, "100", grande.arg(99), 2},
        {18, "101", grande.arg(100), 3},
        {11, "", QStringLiteral("Testo troppo lungo!\r\nAl massimo 12 caratteri."), 2},
    };
    const QStringList prima = righe("PLU_001");
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.campo);
        clic(p->BT(5));  // Annulla
        carica(p, 5);
        clic(p->BT(c.pagina - 1));
        if (c.campo == 11) {
            p->TXT(11)->setText("1234567890123");  // pasted: typing stops at 12
        } else {
            clic(p->TXT(c.campo));
            QTest::keyClicks(p->TXT(c.campo), c.testo);
        }
        clic(p->BT(0));  // back to "Generali" before saving
        dom.asked.clear();
        clic(p->BT(c.salva));
        EXPECT_EQ(dom.asked, QStringList{c.messaggio});
        EXPECT_EQ(p->PaginaCorrente(), c.pagina);
        EXPECT_EQ(p->focusWidget(), p->TXT(c.campo));
        EXPECT_TRUE(p->FlgCaricato());
        EXPECT_EQ(righe("PLU_001"), prima);
    }
    // A number too wide for its field blocks no other button.
    clic(p->BT(5));
    carica(p, 5);
    clic(p->TXT(5));
    QTest::keyClicks(p->TXT(5), "99999");
    dom.asked.clear();
    clic(p->BT(5));  // Annulla
    EXPECT_FALSE(p->FlgCaricato());
    carica(p, 5);
    clic(p->TXT(5));
    QTest::keyClicks(p->TXT(5), "99999");
    clic(p->BT(10));  // Esci
    EXPECT_TRUE(qztest::attendiFinche([&] { return m->finestra(qz::Finestra::Plu) == nullptr; }));
    EXPECT_TRUE(dom.asked.isEmpty()) << dom.asked.join(" / ").toStdString();
    EXPECT_EQ(righe("PLU_001"), prima);
}

// A change of counter under an open window: every write is refused with the
// counter message, neither counter's table changes, and the window starts
// again on the current counter.
class CambioBanco : public PluMdi {
protected:
    void SetUp() override
    {
        PluMdi::SetUp();
        secondoBanco();
    }
    void TearDown() override
    {
        if (qz::StatoProgramma.BANCO != 1)
            qz::BANCHI::CAMBIA_BANCO(1);
        PluMdi::TearDown();
    }
    // Runs `scrivi` after the counter went from 1 to 2 under the window that
    // `prepara` left holding counter 1's rows.
    void sottoAltroBanco(const QString& tabella, const std::function<void()>& prepara,
                         const QList<int>& risposte, const std::function<void()>& scrivi)
    {
        if (qz::StatoProgramma.BANCO != 1) {
            ASSERT_TRUE(qz::BANCHI::CAMBIA_BANCO(1));
        }
        prepara();
        const QStringList uno = righe(tabella + "001");
        const QStringList due = righe(tabella + "002");
        ASSERT_TRUE(qz::BANCHI::CAMBIA_BANCO(2));
        dom.asked.clear();
        for (int r : risposte)
            dom.answer(r);
        scrivi();
        EXPECT_EQ(righe(tabella + "001"), uno);
        EXPECT_EQ(righe(tabella + "002"), due);
        // Refused before any other question.
        ASSERT_EQ(dom.asked.size(), 1);
        EXPECT_TRUE(dom.asked[0].contains("banco n. 1")) << dom.asked[0].toStdString();
    }
};

TEST_F(CambioBanco, TheArticleEditorWritesNothingIntoEitherCounter)
{
    articolo(1, 5, "PANE UNO", 1);
    articolo(1, 6, "LATTE UNO", 1.2);
    articolo(2, 5, "PANE DUE", 2);
    articolo(2, 6, "LATTE DUE", 2.2);
    articolo(2, 9, "OLIO DUE", 9);
    int trasmissioni = 0;
    Plu::setApriTrasmissione([&](QWidget*, const qz::RichiestaT&) { ++trasmissioni; });
    Plu* p = editor();
    auto modifica = [&] {
        carica(p, 5);
        clic(p->TXT(1));
        QTest::keyClicks(p->TXT(1), " NERO");
    };
    auto lista = [&] {
        clic(p->BT(7));
        ASSERT_NE(p->LISTA(), nullptr);
        p->LISTA()->topLevelItem(0)->setSelected(true);
    };
    struct Caso {
        const char* nome;
        std::function<void()> prepara;
        QList<int> risposte;
        std::function<void()> scrivi;
    };
    const Caso casi[] = {
        {"Salva", modifica, {}, [&] { clic(p->BT(3)); }},
        {"Salva && Duplica", modifica, {}, [&] { clic(p->BT(4)); }},
        {"Elimina articolo", modifica, {}, [&] { clic(p->BT(6)); }},
        {"Trasmetti", modifica, {}, [&] { clic(p->BT(8)); }},
        {"Elimina from the list", lista, {}, [&] { p->VOCE(1)->trigger(); }},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        sottoAltroBanco("PLU_", c.prepara, c.risposte, c.scrivi);
        EXPECT_EQ(trasmissioni, 0);
        EXPECT_FALSE(p->FlgCaricato());
        EXPECT_EQ(p->PaginaCorrente(), -1);
        EXPECT_EQ(p->LISTA(), nullptr);
        EXPECT_EQ(p->testoStato(), "  Articoli inseriti : 3");
    }
    // Started again on counter 2, the editor saves there.
    modifica();
    clic(p->BT(3));
    EXPECT_EQ(valore("SELECT Descrizione1 FROM PLU_002 WHERE Cod = 5").toString(), "PANE DUE NERO");
    EXPECT_EQ(valore("SELECT Descrizione1 FROM PLU_001 WHERE Cod = 5").toString(), "PANE UNO");
}

// The editor opened on an empty counter, then another counter made current:
// the count and "Lista" are the current counter's.
TEST_F(CambioBanco, TheArticleEditorCountsTheCurrentCounter)
{
    articolo(2, 5, "PANE DUE", 2);
    articolo(2, 6, "LATTE DUE", 2.2);
    articolo(2, 9, "OLIO DUE", 9);
    Plu* p = editor();
    EXPECT_EQ(p->testoStato(), "  Articoli inseriti : 0");
    // The counter changes while another window is in front; back to the
    // editor with the mouse.
    auto* v = apri<qz::F_VELOCE>(qz::Finestra::F_VELOCE);
    ASSERT_TRUE(qztest::attendiFinche([&] { return m->area()->activeSubWindow() == v->parentWidget(); }));
    ASSERT_TRUE(qz::BANCHI::CAMBIA_BANCO(2));
    dom.asked.clear();
    clic(p->TXT(0));
    ASSERT_TRUE(qztest::attendiFinche([&] { return m->area()->activeSubWindow() == p->parentWidget(); }));
    EXPECT_EQ(p->testoStato(), "  Articoli inseriti : 3");
    clic(p->BT(7));
    ASSERT_NE(p->LISTA(), nullptr) << dom.asked.join(" / ").toStdString();
    EXPECT_EQ(p->LISTA()->topLevelItemCount(), 3);
    clic(p->BT(7));
    // Back to counter 1, which has no article, with the editor in front:
    // "Lista" counts again and says so.
    ASSERT_TRUE(qz::BANCHI::CAMBIA_BANCO(1));
    clic(p->BT(7));
    EXPECT_EQ(p->LISTA(), nullptr);
    EXPECT_EQ(dom.asked, QStringList{"Nessun articolo inserito!"});
    EXPECT_EQ(p->testoStato(), "  Articoli inseriti : 0");
}

TEST_F(CambioBanco, TheQuickPriceChangeWritesNothingIntoEitherCounter)
{
    articolo(1, 5, "PANE UNO", 1);
    articolo(2, 5, "PANE DUE", 2, 1);
    articolo(2, 8, "OLIO DUE", 8, 1);
    int trasmissioni = 0;
    qz::F_VELOCE::setApriTrasmissione([&](QWidget*, const qz::RichiestaT&) { ++trasmissioni; });
    auto* v = apri<qz::F_VELOCE>(qz::Finestra::F_VELOCE);
    QTableWidget* g = v->LISTA();
    auto modifica = [&] {
        dom.answer(qz::vbYes);
        clic(v->BT(1));  // "Annulla Mod.": the grid from counter 1
        ASSERT_EQ(g->rowCount(), 2);
        const QRect r = g->visualItemRect(g->item(1, 2));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, r.center());
        QTest::keyClicks(g, "7");
        EXPECT_EQ(g->item(1, 2)->text(), "10,07");
    };
    sottoAltroBanco("PLU_", modifica, {}, [&] { clic(v->BT(0)); });
    sottoAltroBanco("PLU_", modifica, {}, [&] { clic(v->BT(2)); });
    EXPECT_EQ(trasmissioni, 0);
    // The grid now shows counter 2.
    ASSERT_EQ(g->rowCount(), 3);
    EXPECT_EQ(g->item(1, 1)->text(), "PANE DUE");
    EXPECT_EQ(v->NumArticoli(), 2);
}

TEST_F(CambioBanco, TheCategoryEditorWritesNothingIntoEitherCounter)
{
    esegui("INSERT INTO CATEGORIE_001 (Id, Descrizione) VALUES (3, 'FRUTTA')");
    esegui("INSERT INTO CATEGORIE_002 (Id, Descrizione) VALUES (3, 'CARNE')");
    esegui("INSERT INTO CATEGORIE_002 (Id, Descrizione) VALUES (4, 'PESCE')");
    auto* c = apri<qz::F_MERCEOLIGICI>(qz::Finestra::F_MERCEOLIGICI);
    auto modifica = [&] {
        clic(c->BT(2));  // Annulla
        clic(c->TXT(0));
        QTest::keyClicks(c->TXT(0), "3");
        QTest::keyClick(c->TXT(0), Qt::Key_Return);
        ASSERT_TRUE(c->CategoriaMostrata());
        QTest::keyClicks(c->TXT(2), " ROSSA");
    };
    for (int bottone : {0, 1, 3}) {  // Salva, Salva && Duplica, Elimina
        SCOPED_TRACE(bottone);
        sottoAltroBanco("CATEGORIE_", modifica, {}, [&] { clic(c->BT(bottone)); });
        EXPECT_FALSE(c->CategoriaMostrata());
        EXPECT_EQ(c->NumCategorie(), 2);
    }
}

} // namespace
