#pragma once
// The picture grid: the current counter's stored pictures (IMGART_nnn) as a
// scrolling grid of numbered 80 x 53 thumbnails. Held by the PLU picture
// window (100 cells with check boxes), the advertising window (10 cells,
// advertising mode, check boxes) and the PLU editor's picture page (100
// cells, no check boxes, a click reports the cell through PressImmagine).
//
// Cells count from 1. Normal mode: cell k is picture code k, file
// WORKIMG/ANIkkk.BMP, stored at 640 x 426; cell 100 is never shown.
// Advertising mode: cell k is picture code 100 + k, stored at 650 x 430.
// A double click on any cell asks for a picture file, stretches it to the
// stored size and stores it as that cell's picture.
//
// Use: set FlgPubblicita, call DISEGNA, then CARICA for every cell.
#include <QWidget>
#include <QVector>
#include <cstdint>

class QCheckBox;
class QLabel;
class QScrollBar;

namespace qz {

class CellaImmagine;

class UcListaImmaggini : public QWidget {
    Q_OBJECT
public:
    // Stored picture sizes.
    static constexpr int LarghezzaPlu = 640, AltezzaPlu = 426;
    static constexpr int LarghezzaPubblicita = 650, AltezzaPubblicita = 430;
    // Thumbnail size.
    static constexpr int LarghezzaMiniatura = 80, AltezzaMiniatura = 53;

    explicit UcListaImmaggini(QWidget* parent = nullptr);
    ~UcListaImmaggini() override;

    // Advertising mode (false when created). Set before DISEGNA.
    bool FlgPubblicita() const { return pubblicita_; }
    void setFlgPubblicita(bool v) { pubblicita_ = v; }

    // Builds the grid for the current mode; gestione: check boxes show on
    // cells that hold a picture (after CARICA). Hides every check box.
    void DISEGNA(bool FlgGestione);

    // Cells counted from 0: writes the picture of cell Index + 1 to its
    // file in WORKIMG; true when that picture is stored.
    bool Esiste(int Index);
    // Deletes cell Indice's file in WORKIMG and writes the stored picture
    // to it; true when the picture is stored.
    bool Esporta(int Indice, QString* motivo = nullptr);
    // Shows cell Indice's thumbnail from the store.
    void CARICA(int Indice);
    // Deletes cell Indice's file and stored picture and clears its
    // thumbnail; the check box keeps its tick. False (nothing deleted) when
    // the current counter is no longer the one the grid shows.
    bool Cancella(int Indice);

    // True when cell Index's check box is shown and ticked (false for a
    // cell that does not exist).
    bool Selezionato(int Index) const;
    // Ticks or clears the check box; nothing while it is hidden.
    void setSelezionato(int Index, bool v);
    void SelectAll();
    void DeselectAll();

    // Cells that exist (the 8 first ones before DISEGNA, 100 or 10 after).
    int numeroCelle() const { return static_cast<int>(celle_.size()); }
    // Picture code and file name (in WORKIMG) of cell k in a mode.
    static int16_t codiceCella(int k, bool pubblicita);
    static QString nomeFileCella(int k, bool pubblicita);
    // Full path of cell k's file in WORKIMG for the current mode.
    QString fileCella(int k) const;
    // Whether cell k currently shows a thumbnail drawn from a stored picture.
    bool haMiniatura(int k) const;

    // The parts of cell k (1-based), for the windows and tests; null when
    // the cell does not exist.
    QLabel* IMG(int k) const;
    QLabel* LBL(int k) const;
    QCheckBox* CK(int k) const;
    QWidget* P1() const { return p1_; }
    QWidget* P2() const { return p2_; }
    QScrollBar* SBAR() const { return sbar_; }

    // The grid shows the pictures of the counter it last loaded from. True
    // while that is still the current counter; otherwise the user is told,
    // the grid reloads from the current counter (no cell ticked) and the
    // answer is false: nothing may be written on what the grid showed.
    bool stessoBanco();

    // What a click and a double click on cell k do (the mouse handlers
    // call these).
    void clicCella(int k);
    void doppioClicCella(int k);

signals:
    // A click on a cell whose picture is stored: the cell number.
    void PressImmagine(int Indice);

protected:
    // A window that gives the control less height shortens the viewport.
    void resizeEvent(QResizeEvent* e) override;

private:
    struct Cella {
        CellaImmagine* img = nullptr;
        QLabel* lbl = nullptr;
        QCheckBox* ck = nullptr;
        bool miniatura = false;
    };
    void creaCella(int k);
    void pulisciCella(int k);
    const Cella* cella(int k) const;

    bool pubblicita_ = false;
    bool gestione_ = false;
    int16_t banco_ = 0;
    QWidget* p1_ = nullptr;
    QWidget* p2_ = nullptr;
    QScrollBar* sbar_ = nullptr;
    QVector<Cella> celle_;
};

} // namespace qz
