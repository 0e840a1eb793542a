#pragma once
// The advertising animation: up to ten frames of the counter in the picture
// grid's advertising mode; the upload joins the selected frames into one
// animation file of 650 x 430 named by the setting NOME_PUBBLICITA and puts
// it into the scale's folder THMT. Also the display on/off commands and
// deletion of frames from the database.
#include "finestraimmagini.h"

#include <QList>

namespace qz {

class F_PUBBLICITA : public FinestraImmagini {
    Q_OBJECT
public:
    explicit F_PUBBLICITA(QWidget* parent = nullptr);
    ~F_PUBBLICITA() override;

    // A setting's file name the animation may take: a plain file name.
    static bool nomeAnimazioneValido(const QString& nome);

    QPushButton* Cmd(int i) const;

    void upload();             // Cmd(2)
    void eliminaSelezionate(); // Cmd(5)

private:
    QList<QPushButton*> cmd_;
};

} // namespace qz
