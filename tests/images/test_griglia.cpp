// The picture grid on a real database: cells, thumbnails, check boxes,
// selection, export, deletion, and pictures chosen with a double click.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSignalSpy>

#include "db.h"
#include "figure_guaste.h"
#include "helper_immagini.h"
#include "state.h"
#include "uclistaimmaggini.h"

using namespace imgtest;
using qz::UcListaImmaggini;

namespace {

// Tests the picture grid over a temporary archive, where pictures live in database rows and pass
// through files in WORKIMG. DISEGNA builds the cells and CARICA fills one from its stored picture,
// showing its check box when the grid is managed; selection then works only on check boxes that
// are visible, so the calls are needed in that order. Cells count from 1, and advertising mode
// maps cell k to picture 100 + k. Mouse events are sent straight to a cell's picture, and
// db.domande supplies the answers to file dialogs and records the messages shown.
class Griglia : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(db.ok()); }
    QString work(const QString& nome) const { return db.cartella.file(QStringLiteral("WORKIMG/") + nome); }
    // sendEvent delivers at once, so the cell's handler has finished when this returns and the
    // caller can check its effects directly. The point (5, 5) lies inside the 80 x 53 cell.
    void clic(QWidget* w, QEvent::Type tipo)
    {
        QMouseEvent e(tipo, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }

    qztest::ArchivioProva db;
};

} // namespace

TEST_F(Griglia, NormalModeBuildsNinetyNineVisibleCellsInRowsOfFour)
{
    UcListaImmaggini g;
    EXPECT_FALSE(g.FlgPubblicita());
    // A new grid already has eight cells before DISEGNA brings it to its full number.
    EXPECT_EQ(g.numeroCelle(), 8);
    g.DISEGNA(true);
    ASSERT_EQ(g.numeroCelle(), 100);
    struct Caso { int k; int x, y; int larghezzaNumero; };
    // With four cells to a row, x = 2 + 81 * ((k - 1) % 4) and y = 2 + 54 * ((k - 1) / 4). For k =
    // 99 that is 2 + 81 * 2 = 164 and 2 + 54 * 24 = 1298. Numbers 1, 4 and 6, among the first
    // eight cells, are 23 wide; 9 and 99, added by DISEGNA, are 18.
    const Caso casi[] = {{1, 2, 2, 23}, {4, 245, 2, 23}, {6, 83, 56, 23}, {9, 2, 110, 18}, {99, 164, 1298, 18}};
    for (const Caso& c : casi) {
        EXPECT_EQ(g.IMG(c.k)->geometry(), QRect(c.x, c.y, 80, 53)) << c.k;
        EXPECT_EQ(g.LBL(c.k)->geometry(), QRect(c.x, c.y, c.larghezzaNumero, 15)) << c.k;
        EXPECT_EQ(g.CK(c.k)->geometry(), QRect(c.x + 67, c.y + 39, 15, 15)) << c.k;
        EXPECT_EQ(g.LBL(c.k)->text(), QString::number(c.k));
        EXPECT_EQ(g.IMG(c.k)->toolTip(), QStringLiteral("N. %1").arg(c.k));
        EXPECT_FALSE(g.IMG(c.k)->isHidden());
        // Even in a managed grid the check box stays hidden until a picture is loaded into the
        // cell.
        EXPECT_TRUE(g.CK(c.k)->isHidden());
    }
    // Cell 100 is built but never shown, so loops up to 100 are valid; 101 is past the end and
    // gives a null pointer.
    EXPECT_TRUE(g.IMG(100)->isHidden());
    EXPECT_TRUE(g.LBL(100)->isHidden());
    EXPECT_EQ(g.IMG(101), nullptr);
    EXPECT_EQ(g.SBAR()->maximum(), 1100);
    EXPECT_EQ(g.SBAR()->singleStep(), 100);
    EXPECT_EQ(g.SBAR()->pageStep(), 200);
    EXPECT_FALSE(g.SBAR()->isHidden());

    // At the bottom of the bar the last row lies inside the viewport.
    g.SBAR()->setValue(1100);
    EXPECT_EQ(g.P2()->y(), -1100);
    // The bar's value is the number of pixels by which P2 moves up inside P1. Cell 97 starts at y
    // = 1298, so at 1100 it shows at 198 and must fit in P1 with its 53 rows.
    const QRect ultima = g.IMG(97)->geometry().translated(g.P2()->pos());
    EXPECT_TRUE(QRect(QPoint(0, 0), g.P1()->size()).contains(ultima)) << ultima.y();

    // A second build starts again at the top.
    g.DISEGNA(false);
    // A rebuild reuses or replaces the cells and does not add a hundred more.
    EXPECT_EQ(g.numeroCelle(), 100);
    EXPECT_EQ(g.SBAR()->value(), 0);
}

TEST_F(Griglia, AdvertisingModeBuildsTenCellsWithoutScrollBar)
{
    UcListaImmaggini g;
    // The mode is set before DISEGNA, which goes by it for the number of cells and the scroll bar.
    g.setFlgPubblicita(true);
    g.DISEGNA(true);
    ASSERT_EQ(g.numeroCelle(), 10);
    EXPECT_EQ(g.IMG(9)->geometry().topLeft(), QPoint(2, 110));
    EXPECT_EQ(g.IMG(10)->geometry().topLeft(), QPoint(83, 110));
    // The last advertising cell is visible, unlike the last cell of the normal grid.
    EXPECT_FALSE(g.IMG(10)->isHidden());
    EXPECT_TRUE(g.SBAR()->isHidden());
    struct Caso { int k; bool pubblicita; int codice; const char* file; };
    const Caso casi[] = {{1, false, 1, "ANI001.BMP"}, {99, false, 99, "ANI099.BMP"},
                         {1, true, 101, "ANI101.BMP"}, {10, true, 110, "ANI110.BMP"}};
    // Advertising adds 100 to the cell number, and the file name pads the result to three digits:
    // cell 1 is ANI001.BMP or ANI101.BMP depending on the mode. Both functions are static and need
    // no grid.
    for (const Caso& c : casi) {
        EXPECT_EQ(UcListaImmaggini::codiceCella(c.k, c.pubblicita), c.codice);
        EXPECT_EQ(UcListaImmaggini::nomeFileCella(c.k, c.pubblicita), QString::fromLatin1(c.file));
    }
}

TEST_F(Griglia, StoredPicturesShowThumbnailsAndCheckBoxesOnlyWhenManaged)
{
    // Eight times the 80 x 53 thumbnail in width, so the size check below shows that the picture
    // is scaled down.
    salvaImmagine(db, 1, figura(tinta(640, 426, Qt::red)));
    salvaImmagine(db, 2, "non un'immagine");
    salvaImmagine(db, 100, figura(tinta(10, 10, Qt::blue)));
    for (bool gestione : {true, false}) {
        UcListaImmaggini g;
        g.DISEGNA(gestione);
        for (int k = 1; k <= 100; ++k)
            g.CARICA(k);
        EXPECT_TRUE(g.haMiniatura(1));
        EXPECT_EQ(g.IMG(1)->pixmap().size(), QSize(80, 53));
        // The middle pixel is read, with the alpha byte masked off so that only the colour counts.
        EXPECT_EQ(g.IMG(1)->pixmap().toImage().pixel(40, 26) & 0xFFFFFF, 0xFF0000u);
        EXPECT_EQ(g.CK(1)->isHidden(), !gestione);
        // Bytes the picture loader cannot read: no thumbnail, no check box.
        EXPECT_FALSE(g.haMiniatura(2));
        EXPECT_TRUE(g.CK(2)->isHidden());
        EXPECT_FALSE(g.haMiniatura(3));
        EXPECT_TRUE(g.CK(3)->isHidden());
        // Cell 100 never shows, whatever is stored.
        EXPECT_FALSE(g.haMiniatura(100));
        EXPECT_TRUE(g.CK(100)->isHidden());
        // Loading leaves a working copy in WORKIMG as long as the stored bytes.
        EXPECT_EQ(QFile(work("ANI001.BMP")).size(), immagine(1).size());
    }
}

TEST_F(Griglia, SelectionFollowsTheVisibleCheckBoxes)
{
    salvaImmagine(db, 1, figura(tinta(8, 8, Qt::red)));
    salvaImmagine(db, 5, figura(tinta(8, 8, Qt::green)));
    salvaImmagine(db, 100, figura(tinta(8, 8, Qt::blue)));
    UcListaImmaggini g;
    g.DISEGNA(true);
    for (int k = 1; k <= 100; ++k)
        g.CARICA(k);

    g.setSelezionato(2, true); // hidden check box: nothing
    EXPECT_FALSE(g.Selezionato(2));
    g.SelectAll();
    // Checked cell by cell: only 1 and 5 have a visible check box. Cell 100 has a stored picture
    // too, but it must not be selected because it is never shown.
    for (int k = 1; k <= 100; ++k)
        EXPECT_EQ(g.Selezionato(k), k == 1 || k == 5) << k;
    // Numbers outside the grid read as not selected.
    EXPECT_FALSE(g.Selezionato(0));
    EXPECT_FALSE(g.Selezionato(101));
    g.DeselectAll();
    EXPECT_FALSE(g.Selezionato(1));
    g.setSelezionato(5, true);
    EXPECT_TRUE(g.Selezionato(5));

    // Deleting keeps the tick until the grid is rebuilt.
    g.Cancella(5);
    EXPECT_FALSE(esisteImmagine(5));
    EXPECT_FALSE(QFileInfo::exists(work("ANI005.BMP")));
    EXPECT_FALSE(g.haMiniatura(5));
    // The row, the working file and the thumbnail are gone, yet the tick remains, so code that
    // goes through Selezionato after a deletion still meets this cell until DISEGNA runs.
    EXPECT_TRUE(g.Selezionato(5));
    g.DISEGNA(true);
    EXPECT_FALSE(g.Selezionato(5));
    EXPECT_TRUE(esisteImmagine(1));
}

TEST_F(Griglia, ExportWritesTheStoredPictureOrNothing)
{
    const QByteArray byte = figura(tinta(8, 8, Qt::red));
    salvaImmagine(db, 101, byte);
    UcListaImmaggini g;
    g.setFlgPubblicita(true);
    g.DISEGNA(true);
    QDir().mkpath(work(""));
    // A leftover working file for a frame that has no database row.
    db.cartella.write(QStringLiteral("WORKIMG/ANI102.BMP"), "vecchio");
    EXPECT_TRUE(g.Esporta(1));
    EXPECT_EQ(db.cartella.read(QStringLiteral("WORKIMG/ANI101.BMP")), byte);
    EXPECT_FALSE(g.Esporta(2));
    // A failed export also removes the old file, so that nobody can take "vecchio" for frame 2.
    EXPECT_FALSE(QFileInfo::exists(work("ANI102.BMP")));
    // Esiste counts from 0.
    QFile::remove(work("ANI101.BMP"));
    // Index 0 means cell 1 here, while Esporta(1) names the same cell. Esiste also writes the
    // working file again: it was removed just above and is back after the call.
    EXPECT_TRUE(g.Esiste(0));
    EXPECT_TRUE(QFileInfo::exists(work("ANI101.BMP")));
    EXPECT_FALSE(g.Esiste(1));
}

TEST_F(Griglia, AClickReportsOnlyStoredPictures)
{
    salvaImmagine(db, 103, figura(tinta(8, 8, Qt::red)));
    UcListaImmaggini g;
    g.setFlgPubblicita(true);
    g.DISEGNA(false);
    QSignalSpy spia(&g, &UcListaImmaggini::PressImmagine);
    clic(g.IMG(3), QEvent::MouseButtonPress);
    clic(g.IMG(4), QEvent::MouseButtonPress);
    ASSERT_EQ(spia.size(), 1);
    // The signal carries the cell number 3, not the picture number 103. The click on cell 4, which
    // has nothing stored, adds no signal.
    EXPECT_EQ(spia.at(0).at(0).toInt(), 3);
}

TEST_F(Griglia, ADoubleClickStoresTheChosenPictureStretched)
{
    struct Caso { bool pubblicita; int k; int codice; QSize misura; };
    // The size stored depends on the mode: 640 x 426 for the normal grid, 650 x 430 for
    // advertising, whatever the size of the chosen file.
    const Caso casi[] = {{false, 7, 7, QSize(640, 426)}, {true, 3, 103, QSize(650, 430)}};
    for (const Caso& c : casi) {
        UcListaImmaggini g;
        g.setFlgPubblicita(c.pubblicita);
        g.DISEGNA(false);
        db.cartella.write(QStringLiteral("scelta.png"), figura(tinta(30, 20, Qt::green), "PNG"));
        db.domande.answerFile(db.cartella.file(QStringLiteral("scelta.png")));
        clic(g.IMG(c.k), QEvent::MouseButtonDblClick);
        const QImage salvata = QImage::fromData(immagine(c.codice));
        ASSERT_EQ(salvata.size(), c.misura);
        // The bottom right pixel is green only if the 30 x 20 picture was stretched over the whole
        // area rather than placed in a corner.
        EXPECT_EQ(salvata.pixel(c.misura.width() - 1, c.misura.height() - 1) & 0xFFFFFF, 0x00FF00u);
        EXPECT_TRUE(g.haMiniatura(c.k));
        EXPECT_TRUE(g.CK(c.k)->isHidden()); // no management: no check box
        const qz::FileRequest r = db.domande.fileRequests.last();
        EXPECT_EQ(r.title, QStringLiteral("SELEZIONA IMMAGINE"));
        EXPECT_TRUE(r.filter.startsWith(QStringLiteral("Image Filess|*gif;*.bmp;")));
        EXPECT_TRUE(r.filter.endsWith(QStringLiteral("PNGs|*.png|Tutti|*.*")));
        EXPECT_EQ(r.initDir, db.cartella.file(QStringLiteral("IMMAGINI")));
    }

    // A file the loader cannot read and a cancelled dialog change nothing;
    // the unreadable file is named to the user.
    UcListaImmaggini g;
    g.DISEGNA(true);
    const QByteArray prima = immagine(7);
    db.cartella.write(QStringLiteral("rotta.bmp"), "BM non un'immagine");
    db.domande.answerFile(db.cartella.file(QStringLiteral("rotta.bmp")));
    db.domande.asked.clear();
    // The one queued answer is used up by this call; the next double click finds none, which
    // counts as a cancelled dialog. Two calls therefore give a single message.
    g.doppioClicCella(7);
    g.doppioClicCella(7);
    ASSERT_EQ(db.domande.asked.size(), 1);
    EXPECT_TRUE(db.domande.asked.first().startsWith(QStringLiteral("Immagine non caricata: rotta.bmp\n")))
        << db.domande.asked.first().toStdString();
    EXPECT_EQ(immagine(7), prima);
    EXPECT_FALSE(esisteImmagine(8));

    // The picture store refuses the row: said, and the cell keeps its picture.
    db.cartella.write(QStringLiteral("scelta.png"), figura(tinta(30, 20, Qt::blue), "PNG"));
    // The trigger makes the database refuse any UPDATE of this bench's picture table. It fires
    // because cell 7 already has a row from the first case above; a new row would be an INSERT and
    // would pass.
    qz::Archivio.DB->execute(QStringLiteral("CREATE TRIGGER FERMO BEFORE UPDATE ON %1 "
                                            "BEGIN SELECT RAISE(ABORT, 'bloccato'); END")
                                 .arg(QStringLiteral("IMGART_") + qz::suffissoBanco(qz::StatoProgramma.BANCO)));
    db.domande.answerFile(db.cartella.file(QStringLiteral("scelta.png")));
    db.domande.asked.clear();
    g.doppioClicCella(7);
    // The text raised by the trigger has to reach the user as the database's reason.
    EXPECT_EQ(db.domande.asked, QStringList{"IMMAGINE NON SALVATA\nErrore del database: bloccato"});
    EXPECT_EQ(immagine(7), prima);
}

TEST_F(Griglia, ACutOrDamagedPictureIsRefusedAndNothingIsStored)
{
    const QList<qztest::FiguraTagliata> casi = qztest::figureTagliate(640, 426);
    UcListaImmaggini g;
    g.DISEGNA(true);
    db.cartella.write(QStringLiteral("buona.png"), figura(tinta(30, 20, Qt::green), "PNG"));
    db.domande.answerFile(db.cartella.file(QStringLiteral("buona.png")));
    // Cell 7 gets a good picture and cell 8 stays empty, so each damaged file is tried both over a
    // picture and on an empty cell.
    g.doppioClicCella(7);
    const QByteArray prima = immagine(7);
    ASSERT_FALSE(prima.isEmpty());
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome.toStdString());
        db.cartella.write(c.nome, c.byte);
        db.domande.asked.clear();
        db.domande.answerFile(db.cartella.file(c.nome));
        g.doppioClicCella(7);
        // Each dialog uses up its answer, so the same file is queued again for the second cell.
        db.domande.answerFile(db.cartella.file(c.nome));
        g.doppioClicCella(8);
        const QString atteso = QStringLiteral("Immagine non caricata: ") + c.nome + u'\n' + c.motivo;
        EXPECT_EQ(db.domande.asked, QStringList({atteso, atteso}));
        EXPECT_EQ(immagine(7), prima);
        EXPECT_FALSE(esisteImmagine(8));
        EXPECT_TRUE(g.haMiniatura(7));
        EXPECT_FALSE(g.haMiniatura(8));
    }
}

TEST_F(Griglia, APictureThatCannotBeWrittenIsToldAndNothingIsStored)
{
    // WORKIMG taken by a file: the picture cannot be written there.
    QDir(db.cartella.file(QStringLiteral("WORKIMG"))).removeRecursively();
    // The folder has to be gone first, since a file cannot be created under the name of an
    // existing folder.
    db.cartella.write(QStringLiteral("WORKIMG"), "un file");
    UcListaImmaggini g;
    g.DISEGNA(true);
    db.cartella.write(QStringLiteral("buona.png"), figura(tinta(30, 20, Qt::green), "PNG"));
    db.domande.asked.clear();
    db.domande.answerFile(db.cartella.file(QStringLiteral("buona.png")));
    g.doppioClicCella(4);
    ASSERT_EQ(db.domande.asked.size(), 1);
    EXPECT_TRUE(db.domande.asked.first().startsWith(QStringLiteral("Immagine non caricata: impossibile scrivere ")))
        << db.domande.asked.first().toStdString();
    EXPECT_FALSE(esisteImmagine(4));
    EXPECT_FALSE(g.haMiniatura(4));
    // The file in the way is left as it was: the grid must not delete it to make room for its
    // folder.
    EXPECT_EQ(db.cartella.read(QStringLiteral("WORKIMG")), QByteArray("un file"));
}

// No room for the whole working BMP (640 x 426, over 800 KB): the stored
// picture stays as it was, the reason is told, nothing cut is stored.
TEST_F(Griglia, NoRoomForTheWorkingFileKeepsTheStoredPicture)
{
    const QByteArray vecchia = figura(tinta(8, 8, Qt::red));
    salvaImmagine(db, 4, vecchia);
    UcListaImmaggini g;
    g.DISEGNA(true);
    db.cartella.write(QStringLiteral("buona.png"), figura(tinta(30, 20, Qt::green), "PNG"));
    // Both limits are below the 817920 bytes that 640 x 426 pixels take at 3 bytes each; one stops
    // the write near its start, the other about halfway.
    for (const rlim_t limite : {rlim_t(8000), rlim_t(400000)}) {
        SCOPED_TRACE(limite);
        db.domande.asked.clear();
        db.domande.answerFile(db.cartella.file(QStringLiteral("buona.png")));
        {
            // Held in an inner block so that the limit is lifted before the database is read back.
            qztest::FileSizeLimit stretta(limite);
            g.doppioClicCella(4);
        }
        ASSERT_EQ(db.domande.asked.size(), 1);
        EXPECT_TRUE(db.domande.asked.first().contains(QStringLiteral("Spazio su disco insufficiente")))
            << db.domande.asked.first().toStdString();
        EXPECT_EQ(immagine(4), vecchia);
    }
}
