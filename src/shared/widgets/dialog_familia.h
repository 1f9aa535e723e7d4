#pragma once
// The one dialog in which a product family is created or edited: its name, a colour of
// the fixed palette of eight and an icon of the family icons. It only collects the three
// values and hands them to the opener's save action, which stores the family; the dialog
// closes itself once that action has finished. When the action fails, the error is shown
// ("Error al guardar: …") and "Guardar" is usable again.

#include "shared/models/familia.h"
#include "shared/widgets/dialog_redondeado.h"

#include <QCoro/QCoroTask>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLineEdit;
class QAbstractButton;
class QPushButton;

namespace qx {

class DialogFamilia : public DialogRedondeado {
    Q_OBJECT
public:
    // Name (trimmed), colour (ARGB) and icon key (none: no icon).
    using Guardar =
        std::function<QCoro::Task<void>(QString, std::uint32_t, std::optional<std::string>)>;

    static constexpr std::uint32_t kColorPorDefecto = 0xFF1A916E;
    static const std::vector<std::uint32_t> &paleta();

    DialogFamilia(QWidget *parent, std::optional<Familia> familia, Guardar guardar);

    QLineEdit *campoNombre() const { return nombre_; }
    QPushButton *botonGuardar() const { return guardar_; }
    const std::optional<std::string> &iconoElegido() const { return icono_; }
    bool guardando() const { return guardando_; }

    void elegirColor(std::uint32_t color);
    void elegirIcono(std::optional<std::string> key);
    // "Guardar": runs the save action once at a time.
    QCoro::Task<void> guardar();

private:
    QWidget *construirPaleta();
    QWidget *construirIconos();
    void refrescar();

    Guardar accion_;
    std::uint32_t color_;
    std::optional<std::string> icono_;
    bool guardando_ = false;
    QLineEdit *nombre_;
    QPushButton *guardar_ = nullptr;
    std::vector<std::pair<std::uint32_t, QAbstractButton *>> muestras_;
    std::vector<std::pair<std::optional<std::string>, QAbstractButton *>> celdas_;
};

}  // namespace qx
