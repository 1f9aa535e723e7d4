#pragma once
// The item dialog: "Nueva partida" or "Editar partida". It works on its own copies and
// answers one complete item when "Guardar partida" is pressed, nothing otherwise (a
// click outside closes it). Items in m² or m³ are measured: their quantity is the sum
// of measurement lines, each typed on a MedicionCard as width × height (× depth).
//
// Typed numbers go through the one reader of amounts; a field that does not read is
// marked with its error and keeps "Guardar partida" disabled, never counted as 0. An
// empty dimension is a line not yet measured and counts 0.

#include "core/util/importe_tecleado.h"
#include "features/presupuestos/medicion_card.h"
#include "shared/models/presupuesto_capitulado.h"
#include "shared/widgets/dialog_redondeado.h"

#include <QCoro/QCoroTask>
#include <QFrame>

#include <functional>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace qx {

class DialogPartida : public DialogRedondeado {
    Q_OBJECT
public:
    DialogPartida(QWidget *padre, std::optional<Partida> partida);

    QLineEdit *nombre() const { return nombre_; }
    QPlainTextEdit *descripcion() const { return descripcion_; }
    QLineEdit *precio() const { return precio_; }
    QLineEdit *cantidad() const { return cantidad_; }
    QComboBox *unidad() const { return unidad_; }
    QPushButton *botonGuardar() const { return guardar_; }
    QLabel *total() const { return total_; }
    QLabel *insigniaUnidades() const { return insignia_; }
    const std::vector<MedicionCard *> &tarjetas() const { return tarjetas_; }

    bool valido() const;
    double unidades() const;
    // The item "Guardar partida" answers.
    Partida partida() const;
    // Chooses a unit by its stored value ("m2"), as the list does.
    void elegirUnidad(const QString &valor);
    void agregarMedicion();

private:
    void construirCampos();
    QWidget *construirMediciones();
    void rehacerTarjetas();
    void anadirTarjeta(const Medicion &m);
    void quitarTarjeta(MedicionCard *card);
    Medicion lineaNueva() const;
    bool medido() const;
    void refrescar();
    void caberEnLaVentana();
    LecturaImporte intacto(const QLineEdit *campo, const QString &inicial, double valor,
                           LecturaImporte leido) const;
    LecturaImporte lecturaPrecio() const;
    LecturaImporte lecturaCantidad() const;

    std::optional<Partida> original_;
    QString unidadValor_;
    QLineEdit *nombre_ = nullptr;
    QPlainTextEdit *descripcion_ = nullptr;
    QComboBox *unidad_ = nullptr;
    QLineEdit *precio_ = nullptr;
    QString precioInicial_, cantidadInicial_;
    QLabel *sufijoPrecio_ = nullptr;
    QLabel *errorPrecio_ = nullptr;
    QWidget *bloqueCantidad_ = nullptr;
    QLineEdit *cantidad_ = nullptr;
    QLabel *sufijoCantidad_ = nullptr;
    QLabel *errorCantidad_ = nullptr;
    QWidget *bloqueMediciones_ = nullptr;
    QWidget *desplazamientoMediciones_ = nullptr;
    QLabel *insignia_ = nullptr;
    QVBoxLayout *listaMediciones_ = nullptr;
    std::vector<MedicionCard *> tarjetas_;
    QLabel *total_ = nullptr;
    QPushButton *guardar_ = nullptr;
};

// Opens the dialog; the item saved, or none.
QCoro::Task<std::optional<Partida>> mostrarDialogoPartida(QWidget *padre,
                                                          std::optional<Partida> partida);

}  // namespace qx
