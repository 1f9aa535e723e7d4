-- Numbers only go up. A counter (contadores.ultimo) and a series' next number
-- (series.siguiente_numero) are raised by the numbering procedures and subir_contador,
-- and by an administrator, but never lowered by any account, and a counter is never
-- deleted by one (it would start again at 1): either would hand out a number already on
-- a ticket or a document (23514). Removing a company removes its counters with it.
--
-- Two tickets, documents of one type or chapter budgets of a company never share a
-- number: unique keys on (empresa_id, numero), (empresa_id, tipo, numero) and
-- (empresa_id, numero), for the rows that have one. A database that already holds
-- repeated numbers is not changed: the migration stops and lists them, so that they are
-- renumbered or removed first.

CREATE OR REPLACE FUNCTION public._qx_numeros_solo_suben()
RETURNS trigger
LANGUAGE plpgsql
SET search_path = ''
AS $$
DECLARE
  v_columna constant text := TG_ARGV[0];
  v_antes integer;
  v_despues integer;
BEGIN
  -- The owner (maintenance from the SQL editor, a company removed with its rows) may.
  IF EXISTS (SELECT 1 FROM pg_catalog.pg_roles r WHERE r.rolname = current_user AND r.rolsuper) THEN
    RETURN CASE WHEN TG_OP = 'DELETE' THEN OLD ELSE NEW END;
  END IF;
  IF TG_OP = 'DELETE' THEN
    RAISE EXCEPTION 'Un contador de numeración no se borra'
      USING ERRCODE = '23514', DETAIL = format('%s %s', TG_TABLE_NAME, OLD.id);
  END IF;
  v_antes := coalesce((to_jsonb(OLD) ->> v_columna)::integer, 0);
  v_despues := coalesce((to_jsonb(NEW) ->> v_columna)::integer, 0);
  IF v_despues < v_antes THEN
    RAISE EXCEPTION 'La numeración no puede bajar'
      USING ERRCODE = '23514',
            DETAIL = format('%s.%s de %s a %s', TG_TABLE_NAME, v_columna, v_antes, v_despues);
  END IF;
  RETURN NEW;
END
$$;

REVOKE ALL ON FUNCTION public._qx_numeros_solo_suben() FROM PUBLIC, anon, authenticated;

DROP TRIGGER IF EXISTS _qx_numeros_solo_suben ON public.contadores;
CREATE TRIGGER _qx_numeros_solo_suben BEFORE UPDATE OR DELETE ON public.contadores
  FOR EACH ROW EXECUTE FUNCTION public._qx_numeros_solo_suben('ultimo');
DROP TRIGGER IF EXISTS _qx_numeros_solo_suben ON public.series;
CREATE TRIGGER _qx_numeros_solo_suben BEFORE UPDATE ON public.series
  FOR EACH ROW EXECUTE FUNCTION public._qx_numeros_solo_suben('siguiente_numero');

-- The unique keys, each after a look for numbers already repeated. A row without a
-- number yet (null, or an empty text) takes part in none.
DO $$
DECLARE
  r record;
  v_columnas text;
  v_repetidos text;
BEGIN
  FOR r IN
    SELECT * FROM (VALUES
      ('tickets', 'tickets_empresa_numero_key', ARRAY['empresa_id', 'numero']),
      ('documentos', 'documentos_empresa_tipo_numero_key', ARRAY['empresa_id', 'tipo', 'numero']),
      ('presupuestos_capitulados', 'presupuestos_capitulados_empresa_numero_key',
       ARRAY['empresa_id', 'numero'])
    ) AS x (tabla, nombre, columnas)
  LOOP
    CONTINUE WHEN to_regclass(format('public.%I', r.nombre)) IS NOT NULL;
    v_columnas := (SELECT string_agg(format('%I', c), ', ') FROM unnest(r.columnas) c);
    EXECUTE format('SELECT string_agg(format(''%%s (%%s veces)'', d, n), ''; '' ORDER BY d)'
                   '  FROM (SELECT concat_ws('' / '', %1$s) AS d, count(*) AS n FROM public.%2$I'
                   '         WHERE numero::text <> '''' GROUP BY %1$s HAVING count(*) > 1) x',
                   v_columnas, r.tabla)
      INTO v_repetidos;
    IF v_repetidos IS NOT NULL THEN
      RAISE EXCEPTION 'Hay números repetidos en %: %', r.tabla, v_repetidos
        USING ERRCODE = '23505',
              HINT = 'Cambie o borre las filas repetidas y vuelva a aplicar las migraciones';
    END IF;
    EXECUTE format('CREATE UNIQUE INDEX %I ON public.%I (%s) WHERE numero::text <> ''''',
                   r.nombre, r.tabla, v_columnas);
  END LOOP;
END
$$;
