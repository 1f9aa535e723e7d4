-- The counter's catalogue read a page at a time, with the same contract as the embedded
-- engine's (sqlite_rpc_catalogo.cpp):
--
--   pagina_catalogo(p_empresa_id, p_familia_id, p_inicio, p_limite, p_contar)
--       the company's active products of type 'producto' (a product stored without a
--       type is one), of the family p_familia_id when given, in the order the table
--       keeps them (the order a plain read of it gives), from position p_inicio (0 when
--       not given, counted from 0) on, at most p_limite (1-500, 50 when not given).
--       Answers {"filas": [...]} with every column of each product and, unless p_contar
--       is false, "cantidad": how many products the whole list holds.
--
-- Errors as the other procedures: 23502 for a missing company, 42501 for another
-- company's. Safe to run again.

CREATE INDEX IF NOT EXISTS productos_empresa_familia_idx ON public.productos (empresa_id, familia_id, activo, tipo);

CREATE OR REPLACE FUNCTION public.pagina_catalogo(
  p_empresa_id uuid DEFAULT NULL, p_familia_id text DEFAULT NULL, p_inicio integer DEFAULT 0,
  p_limite integer DEFAULT 50, p_contar boolean DEFAULT true)
RETURNS jsonb
LANGUAGE plpgsql
STABLE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_filas jsonb;
  v_cantidad bigint;
BEGIN
  PERFORM public._qx_empresa_permitida(p_empresa_id);
  -- The stored order is the rows' place in the table (ctid): what a plain read gives.
  SELECT coalesce(jsonb_agg(to_jsonb(t) - 'lugar' ORDER BY t.lugar), '[]'::jsonb)
    INTO v_filas
    FROM (SELECT x.*, x.ctid AS lugar FROM public.productos x
           WHERE x.empresa_id = p_empresa_id AND x.activo IS TRUE
             AND coalesce(x.tipo, 'producto') = 'producto'
             AND (p_familia_id IS NULL OR x.familia_id = p_familia_id)
           ORDER BY x.ctid
           OFFSET greatest(0, coalesce(p_inicio, 0))
           LIMIT greatest(1, least(coalesce(p_limite, 50), 500))) t;
  IF NOT coalesce(p_contar, true) THEN
    RETURN jsonb_build_object('filas', v_filas);
  END IF;
  SELECT count(*) INTO v_cantidad FROM public.productos x
   WHERE x.empresa_id = p_empresa_id AND x.activo IS TRUE
     AND coalesce(x.tipo, 'producto') = 'producto'
     AND (p_familia_id IS NULL OR x.familia_id = p_familia_id);
  RETURN jsonb_build_object('filas', v_filas, 'cantidad', v_cantidad);
END
$$;

REVOKE ALL ON FUNCTION public.pagina_catalogo(uuid, text, integer, integer, boolean) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.pagina_catalogo(uuid, text, integer, integer, boolean) TO authenticated, service_role;
