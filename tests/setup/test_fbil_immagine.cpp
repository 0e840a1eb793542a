// The scale's own picture in the scale editor: choosing a file (scaled to
// 600 x 250 and written as a 24-bit bitmap working file), storing it with
// "Salva", dropping it with "Annulla", and "Cancella Immagine".
#include "test_fbil_comune.h"

#include <QFile>
#include <QImage>
#include <QtEndian>

#include "figure_guaste.h"

using namespace fbiltest;
using qz::FBIL;

namespace {

class Immagine : public FbilProva {
protected:
    void SetUp() override
    {
        FbilProva::SetUp();
        aggiungiBilancia(7, 1, "10.0.0.7");
    }
    // A picture file of the given size, one colour.
    QString figura(const QString& nome, int larghezza, int altezza, const QColor& c = Qt::red) const
    {
        QImage img(larghezza, altezza, QImage::Format_RGB32);
        img.fill(c);
        const QString percorso = db.cartella.file(nome);
        EXPECT_TRUE(img.save(percorso));
        return percorso;
    }
    QByteArray immagineSalvata(int id) const
    {
        return qz::Archivio.DB->scalar("SELECT Img FROM IMGBIL WHERE Cod = ?", {id}).toByteArray();
    }
    // Opens scale 7 on its picture page.
    std::unique_ptr<FBIL> apriPagina5()
    {
        auto w = apri();
        conferma(*w, 7);
        w->BT(10)->click();
        EXPECT_TRUE(w->IMMAGINE()->isVisible());
        return w;
    }
    static void clicca(FBIL& w) { QTest::mouseClick(w.IMMAGINE(), Qt::LeftButton, {}, QPoint(300, 125)); }
    QString lavoro() const { return db.cartella.file("00007LOGO.BMP"); }
};

} // namespace

TEST_F(Immagine, AnyPictureBecomesA600x250BitmapThatSaveStores)
{
    auto w = apriPagina5();
    EXPECT_EQ(w->LImmagine()->text(), "PUBBLICITA'  (CLICK PER SELEZIONARE IMMAGINE)");
    EXPECT_EQ(w->IMMAGINE()->size(), QSize(600, 250));
    EXPECT_EQ(w->ButtonDelImg()->text(), "Cancella Immagine");
    const QSize misure[] = {{10, 10}, {2000, 100}, {600, 250}, {37, 900}};
    const char* const formati[] = {"png", "jpg", "bmp", "png"};
    for (int k = 0; k < 4; ++k) {
        const QString f = figura(QStringLiteral("SORGENTE%1.%2").arg(k).arg(formati[k]), misure[k].width(),
                                 misure[k].height());
        db.domande.answerFile(f);
        clicca(*w);
        QFile lavorato(lavoro());
        ASSERT_TRUE(lavorato.open(QIODevice::ReadOnly)) << k;
        const QByteArray b = lavorato.readAll();
        ASSERT_GT(b.size(), 54);
        EXPECT_EQ(b.left(2), "BM");
        EXPECT_EQ(qFromLittleEndian<qint32>(b.constData() + 18), 600) << k;
        EXPECT_EQ(qFromLittleEndian<qint32>(b.constData() + 22), 250) << k;
        EXPECT_EQ(qFromLittleEndian<quint16>(b.constData() + 28), 24) << k;
        EXPECT_EQ(qFromLittleEndian<quint32>(b.constData() + 30), 0u) << k;   // uncompressed
        EXPECT_TRUE(w->FlgImmagine());
        EXPECT_EQ(w->IMMAGINE()->disegno().size(), QSize(600, 250));
    }
    const qz::FileRequest& r = db.domande.fileRequests.last();
    EXPECT_EQ(r.title, "SELEZIONA IMMAGINE");
    EXPECT_FALSE(r.save);
    EXPECT_TRUE(r.initDir.endsWith("/IMMAGINI"));
    EXPECT_EQ(r.filter,
              "Image Filess|*gif;*.bmp;*.jpg;*.jpeg;*.ico;*.cur;*.wmf;*.emf;*.png|Bitmaps|*.bmp|GIFs|*.gif|"
              "Icons and Cursors|*.ico;*.cur|JPGs|*.jpg;*.jpeg|Meta Files|*.wmf;*.emf|PNGs|*.png|Tutti|*.*");

    QFile lavorato(lavoro());
    ASSERT_TRUE(lavorato.open(QIODevice::ReadOnly));
    const QByteArray atteso = lavorato.readAll();
    lavorato.close();
    w->BT(4)->click();
    EXPECT_EQ(immagineSalvata(7), atteso);
    EXPECT_FALSE(QFile::exists(lavoro()));   // the clearing after the save

    // Loading the scale again extracts it and shows it.
    conferma(*w, 7);
    EXPECT_TRUE(w->FlgImmagine());
    EXPECT_EQ(db.cartella.read("00007LOGO.BMP"), atteso);
    EXPECT_EQ(w->IMMAGINE()->sfondo().size(), QSize(600, 250));
    // A new scale leaves the box as it was; a stored scale without a picture empties it.
    conferma(*w, 9);
    EXPECT_FALSE(w->FlgImmagine());
    EXPECT_FALSE(w->IMMAGINE()->sfondo().isNull());
    conferma(*w, 1);
    EXPECT_TRUE(w->IMMAGINE()->sfondo().isNull());
}

TEST_F(Immagine, CancelDropsTheChoiceAndKeepsTheStoredPicture)
{
    db.inserisci("IMGBIL", {{"Cod", 7}, {"Img", QByteArray("STORED")}});
    auto w = apriPagina5();
    db.domande.answerFile(figura("A.png", 50, 50));
    clicca(*w);
    EXPECT_NE(db.cartella.read("00007LOGO.BMP"), QByteArray("STORED"));
    w->BT(6)->click();
    EXPECT_FALSE(QFile::exists(lavoro()));
    EXPECT_EQ(immagineSalvata(7), QByteArray("STORED"));
    EXPECT_FALSE(w->FlgImmagine());
    EXPECT_TRUE(w->IMMAGINE()->disegno().isNull());
    EXPECT_TRUE(w->IMMAGINE()->sfondo().isNull());
}

TEST_F(Immagine, ASecondChoiceCancelledWipesTheDrawingOnly)
{
    auto w = apriPagina5();
    db.domande.answerFile(figura("A.png", 80, 40, Qt::blue));
    clicca(*w);
    const QByteArray primo = db.cartella.read("00007LOGO.BMP");
    ASSERT_FALSE(primo.isEmpty());
    clicca(*w);   // no file this time
    EXPECT_TRUE(w->IMMAGINE()->disegno().isNull());
    EXPECT_EQ(db.cartella.read("00007LOGO.BMP"), primo);
    EXPECT_TRUE(w->FlgImmagine());
    w->BT(4)->click();
    EXPECT_EQ(immagineSalvata(7), primo);
}

TEST_F(Immagine, AFileThatIsNoPictureChangesNothing)
{
    auto w = apriPagina5();
    db.cartella.write("ROTTA.png", "this is not a picture");
    db.domande.answerFile(db.cartella.file("ROTTA.png"));
    db.domande.asked.clear();
    clicca(*w);
    EXPECT_TRUE(db.domande.asked.isEmpty());
    EXPECT_FALSE(QFile::exists(lavoro()));
    EXPECT_FALSE(w->FlgImmagine());
    w->BT(4)->click();
    EXPECT_TRUE(immagineSalvata(7).isNull());
}

TEST_F(Immagine, DeleteRemovesTheStoredPictureAtOnce)
{
    db.inserisci("IMGBIL", {{"Cod", 7}, {"Img", QByteArray("STORED")}});
    auto w = apriPagina5();
    ASSERT_TRUE(QFile::exists(lavoro()));
    db.domande.asked.clear();
    w->ButtonDelImg()->click();
    EXPECT_TRUE(db.domande.asked.isEmpty());
    EXPECT_FALSE(haImmagine(7));
    EXPECT_FALSE(QFile::exists(lavoro()));
    EXPECT_TRUE(w->IMMAGINE()->sfondo().isNull());
    // The flag stays, but the save finds no file and stores nothing.
    EXPECT_TRUE(w->FlgImmagine());
    w->BT(4)->click();
    EXPECT_FALSE(haImmagine(7));

    // A scale without a stored picture: nothing to delete, nothing said.
    conferma(*w, 1);
    w->BT(10)->click();
    w->ButtonDelImg()->click();
    EXPECT_TRUE(db.domande.asked.isEmpty());
    EXPECT_FALSE(haImmagine(1));
}

TEST_F(Immagine, APictureThatCannotBeStoredLeavesTheScaleSavedAndListed)
{
    auto w = apri();
    conferma(*w, 12);
    ASSERT_TRUE(w->FlgNuova());
    w->TXT(2)->setText("10.0.0.12");
    w->BT(10)->click();
    db.domande.answerFile(figura(QStringLiteral("SORGENTE.png"), 40, 20));
    clicca(*w);
    ASSERT_TRUE(w->FlgImmagine());
    // The picture table is gone: the row is written, the picture is not.
    qz::Archivio.DB->execute(QStringLiteral("DROP TABLE IMGBIL"));
    db.domande.asked.clear();
    w->BT(4)->click();
    ASSERT_EQ(db.domande.asked.size(), 1);
    EXPECT_TRUE(db.domande.asked.first().startsWith("ERRORE!\n"));
    EXPECT_EQ(colonna(12, "IP").toString(), "10.0.0.12");
    EXPECT_EQ(qz::TROVA_BANCO_BILANCIA(12), 1);
    EXPECT_FALSE(w->FlgCaricata());
}

// A picture that cannot be taken whole is told, and the picture chosen
// before stays in the box, in the working file and in what "Salva" stores.
TEST_F(Immagine, ADamagedOrTooLargePictureIsToldAndChangesNothing)
{
    const QByteArray jpg = qztest::datiFigura(qztest::sfumatura(300, 200), "JPG");
    const QByteArray bmp = qztest::datiFigura(qztest::sfumatura(120, 80), "BMP");
    ASSERT_EQ(bmp.size(), 28854);
    const struct {
        const char* nome;
        QByteArray byte;
        QString motivo;
    } casi[] = {
        {"TAGLIATA.BMP", bmp.left(12000), "file incompleto: 12000 byte su 28854"},
        {"TAGLIATA.JPG", jpg.left(jpg.size() / 2),
         QStringLiteral("file incompleto: %1 byte, manca la fine dell'immagine").arg(jpg.size() / 2)},
        {"ENORME.PNG", qztest::pngConMisura(100000, 100000), "immagine troppo grande: 100000 x 100000 pixel"},
    };
    auto w = apriPagina5();
    db.domande.answerFile(figura("A.png", 80, 40, Qt::blue));
    clicca(*w);
    const QByteArray primo = db.cartella.read("00007LOGO.BMP");
    const QImage disegno = w->IMMAGINE()->disegno();
    ASSERT_FALSE(disegno.isNull());
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        db.cartella.write(c.nome, c.byte);
        db.domande.asked.clear();
        db.domande.answerFile(db.cartella.file(c.nome));
        clicca(*w);
        EXPECT_EQ(db.domande.asked, QStringList{QStringLiteral("Immagine non caricata: %1\n%2").arg(c.nome, c.motivo)});
        EXPECT_EQ(db.cartella.read("00007LOGO.BMP"), primo);
        EXPECT_EQ(w->IMMAGINE()->disegno(), disegno);
    }
    w->BT(4)->click();
    EXPECT_EQ(immagineSalvata(7), primo);
}

// "Salva" stores the picture shown: not a working file left cut by a full
// disk, nor one another program put in its place meanwhile.
TEST_F(Immagine, SaveStoresThePictureShownWhateverTheWorkingFileHolds)
{
    db.inserisci("IMGBIL", {{"Cod", 7}, {"Img", qztest::datiFigura(qztest::sfumatura(600, 250), "BMP")}});
    auto w = apriPagina5();
    const QByteArray salvata = immagineSalvata(7);
    EXPECT_EQ(w->IMMAGINE()->sfondo().size(), QSize(600, 250));

    // The working file cannot be written whole: the choice is refused.
    db.domande.answerFile(figura("GRANDE.png", 900, 400, Qt::green));
    db.domande.asked.clear();
    {
        qztest::FileSizeLimit limite(100 * 1024);
        clicca(*w);
    }
    ASSERT_EQ(db.domande.asked.size(), 1);
    EXPECT_EQ(db.domande.asked.first(),
              "Immagine non caricata: impossibile scrivere " + lavoro() + "\nSpazio su disco insufficiente");
    EXPECT_EQ(db.cartella.read("00007LOGO.BMP"), salvata);
    EXPECT_TRUE(w->IMMAGINE()->disegno().isNull());

    // Another program replaces the stored picture's working file.
    db.cartella.write("00007LOGO.BMP", qztest::datiFigura(qztest::sfumatura(30, 30), "BMP"));
    w->BT(4)->click();
    EXPECT_EQ(immagineSalvata(7), salvata);

    // The same after a choice.
    conferma(*w, 7);
    w->BT(10)->click();
    db.domande.answerFile(figura("B.png", 60, 60, Qt::red));
    clicca(*w);
    const QByteArray scelta = db.cartella.read("00007LOGO.BMP");
    ASSERT_NE(scelta, salvata);
    db.cartella.write("00007LOGO.BMP", "scritto da un altro programma");
    w->BT(4)->click();
    EXPECT_EQ(immagineSalvata(7), scelta);
}
