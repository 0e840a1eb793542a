#pragma once
// The recipe text grid: the editing rules on the cells (typing, line breaks,
// cursor keys, deletion) and the widget that lays the cells out and draws
// them with their attributes.
#include <QRect>
#include <QVector>
#include <QWidget>

#include "ricetta.h"

namespace qz::ricette {

// Characters a line may take while typing, by font code (0 for others).
int limiteRiga(int tipoFnt);
// Point size of the cells by font code (0 for others: nothing to draw).
int dimensioneFont(int tipoFnt);

// Brings the cursor onto the text (direction 0 back, 1 forward).
void normalizzaCursore(RicettaT& r, int direzione);
// Removes cell p: the cells after it move down up to the end of the text.
void cancellaCella(RicettaT& r, int p);
// Counts the line breaks into NumAcapo and returns it.
int contaAcapo(RicettaT& r);
// Types a character (its Windows-1252 code must lie in 32..176) at the cursor (refused
// outside 32..176, at cell 999 and beyond, or past the line limit). True
// when it was taken.
bool digita(RicettaT& r, QChar carattere, bool invertito, bool sottolineato);
// Enter: a line break at the cursor (at most 23 in the text).
bool acapo(RicettaT& r, bool invertito, bool sottolineato);
// Cursor keys and deletion; the direction to redraw with, or -1 when the
// key changed nothing.
int tasto(RicettaT& r, int key);

// The grid picture: one cell per character, laid out in lines that wrap
// past 576 pixels.
class GrigliaRicetta : public QWidget {
    Q_OBJECT
public:
    explicit GrigliaRicetta(RicettaT& r, QWidget* parent = nullptr);

    // Lays the text out again and normalises the cursor.
    void ridisegna(int direzione);
    // Where cell i lies (empty when not shown).
    QRect rettangolo(int i) const;
    // Cells shown, in order.
    int celleMostrate() const;
    bool attiva() const { return attiva_; }

    bool invertito = false;     // attributes of the cells typed next
    bool sottolineato = false;

signals:
    void esc();
    // The text was laid out again (it may have changed).
    void ridisegnata();

protected:
    void paintEvent(QPaintEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    QFont fontCelle() const;
    RicettaT& r_;
    QVector<QRect> rett_;   // index = cell number
    bool attiva_ = false;
};

} // namespace qz::ricette
