-- The amounts and quantities of a ticket are numbers: a ticket whose total, cash handed
-- or change is not a finite amount, or whose line has a price or quantity that is not a
-- finite number, or a negative quantity on a sale (only a rectifying ticket, which names
-- the ticket it rectifies, carries negative quantities), is refused with 22023 and
-- nothing is written: neither the ticket nor, inside the charge (cobrar_ticket), its
-- number, till entry, stock or log line. Amounts of 1e9 or more are refused as well: no
-- shop charges them, and their products would leave the range of the till's columns.
-- Safe to run again.

CREATE OR REPLACE FUNCTION public._qx_importes_ticket_validos()
RETURNS trigger LANGUAGE plpgsql SET search_path = public, pg_temp AS $$
DECLARE
  v_linea jsonb;
  v_n integer := 0;
  v_valor jsonb;
  v_campo text;
BEGIN
  -- NaN and infinity compare above every number.
  IF abs(coalesce(NEW.total, 0)) >= 1e9 OR abs(coalesce(NEW.efectivo_entregado, 0)) >= 1e9
     OR abs(coalesce(NEW.cambio, 0)) >= 1e9 THEN
    RAISE EXCEPTION 'Importe no válido en el ticket' USING ERRCODE = '22023';
  END IF;
  IF NEW.lineas IS NULL OR jsonb_typeof(NEW.lineas) <> 'array' THEN
    RETURN NEW;
  END IF;
  FOR v_linea IN SELECT e FROM jsonb_array_elements(NEW.lineas) AS e LOOP
    v_n := v_n + 1;
    IF jsonb_typeof(v_linea) <> 'object' THEN
      CONTINUE;
    END IF;
    FOREACH v_campo IN ARRAY ARRAY['precio', 'cantidad'] LOOP
      v_valor := v_linea -> v_campo;
      IF v_valor IS NOT NULL AND jsonb_typeof(v_valor) <> 'null'
         AND (jsonb_typeof(v_valor) <> 'number' OR abs((v_valor #>> '{}')::numeric) >= 1e9) THEN
        RAISE EXCEPTION '% en la línea % del ticket',
          CASE v_campo WHEN 'precio' THEN 'Precio no válido' ELSE 'Cantidad no válida' END, v_n
          USING ERRCODE = '22023';
      END IF;
    END LOOP;
    IF NEW.ticket_rectificado_id IS NULL AND jsonb_typeof(v_linea -> 'cantidad') = 'number'
       AND (v_linea ->> 'cantidad')::numeric < 0 THEN
      RAISE EXCEPTION 'Cantidad negativa en la línea % del ticket', v_n USING ERRCODE = '22023';
    END IF;
  END LOOP;
  RETURN NEW;
END;
$$;

REVOKE ALL ON FUNCTION public._qx_importes_ticket_validos() FROM PUBLIC, anon, authenticated;

DROP TRIGGER IF EXISTS _qx_importes_ticket ON public.tickets;
CREATE TRIGGER _qx_importes_ticket
  BEFORE INSERT OR UPDATE OF lineas, total, efectivo_entregado, cambio ON public.tickets
  FOR EACH ROW EXECUTE FUNCTION public._qx_importes_ticket_validos();
