#pragma once
// The PLU picture library: the counter's PLU pictures in the picture grid,
// the picture files a scale holds (listed and downloaded into LIBRERIA with
// a BMP copy of each), the upload of the selected pictures as display
// picture files of 640 x 426, deletion from the database and the display
// switched on and off.
#include <QStringList>

#include "finestraimmagini.h"

class QTreeWidget;

namespace qz {

class F_IMMAGINI : public FinestraImmagini {
    Q_OBJECT
public:
    explicit F_IMMAGINI(QWidget* parent = nullptr);
    ~F_IMMAGINI() override;

    // The rows a listing text gives: lines (CR LF apart) that begin with a
    // picture file name "ANInnn.BIN" (any case) keep their whole text; a
    // long-format line ("-rw-r--r-- ... ANI001.BIN") gives its name.
    static QStringList righeElenco(const QString& lista);
    // A row the download may fetch: a plain file name.
    static bool nomeScaricabile(const QString& riga);

    QPushButton* Cmd(int i) const;
    QTreeWidget* LISTA() const { return lista_; }
    QLabel* P() const { return p_; }
    QStringList righeLista() const;

    // The buttons' work (also reached by clicking them).
    void elenca();       // Cmd(0)
    void upload();       // Cmd(5)
    void download();     // Cmd(9)
    void eliminaSelezionate(); // Cmd(8)

private:
    void fineElenco();
    void timerIniziale();

    QTreeWidget* lista_ = nullptr;
    QLabel* p_ = nullptr;
    QList<QPushButton*> cmd_;
    QTimer* timerDir_ = nullptr;
    std::unique_ptr<LinkJob> jobElenco_;
};

} // namespace qz
