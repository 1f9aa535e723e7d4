#pragma once
// A module card of the home screen's grid: what it shows and where it goes, and the
// button that draws it.

#include "shared/widgets/iconos.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>

namespace qx {

struct ModuloCard {
    QString titulo;
    QString subtitulo;
    Icono icono = Icono::DocumentoRedondeado;
    QColor color;
    QString ruta;
    bool tpv = false;  // opens through the till check instead of a plain push

    bool operator==(const ModuloCard &) const = default;
};

// One module card: an icon box, the title and up to two lines of subtitle, drawn to
// the card's height; a click anywhere on it acts.
class NavCard : public QAbstractButton {
    Q_OBJECT
public:
    NavCard(ModuloCard tarjeta, QWidget *parent = nullptr);
    const ModuloCard &tarjeta() const { return tarjeta_; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ModuloCard tarjeta_;
};

}  // namespace qx
