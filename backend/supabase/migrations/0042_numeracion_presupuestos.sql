-- The numbering of chaptered budgets, with the same contract as the embedded engine's
-- (sqlite_rpc_numeracion.cpp):
--   consumir_numero_presupuesto(p_empresa_id, p_clave)
--       the company's next budget number: one more than the greater of its "PC" counter
--       and the highest number its budgets already carry, kept in the counter. A number
--       is never handed out twice, also after a deletion or when two devices create a
--       budget at once. With p_clave (the id of the budget numbered) a repeated call
--       answers the number taken the first time and takes none.
-- Errors as consumir_numero: 23502 for a missing company, 42501 for another company's.
-- Safe to run again.

CREATE OR REPLACE FUNCTION public.consumir_numero_presupuesto(
  p_empresa_id uuid DEFAULT NULL, p_clave uuid DEFAULT NULL)
RETURNS integer
LANGUAGE plpgsql
VOLATILE
SECURITY DEFINER
SET search_path = ''
AS $$
DECLARE
  v_ultimo integer;
  v_mayor integer;
  v_numero integer;
BEGIN
  IF p_empresa_id IS NULL THEN
    RAISE EXCEPTION 'Falta el parámetro p_empresa_id' USING ERRCODE = '23502';
  END IF;
  IF p_empresa_id IS DISTINCT FROM public.mi_empresa_id()
     AND NOT EXISTS (SELECT 1 FROM pg_catalog.pg_roles r
                      WHERE r.rolname = coalesce(nullif(current_setting('role'), 'none'), session_user)
                        AND (r.rolbypassrls OR r.rolsuper)) THEN
    RAISE EXCEPTION 'No se pueden consumir números de otra empresa'
      USING ERRCODE = '42501', DETAIL = format('empresa %s', p_empresa_id);
  END IF;

  IF p_clave IS NOT NULL THEN
    -- The key is reserved first: a second call with it waits here for the first one's
    -- transaction and then finds its number.
    INSERT INTO public.numeros_reservados (empresa_id, contador, clave, numero)
    VALUES (p_empresa_id, 'PC', p_clave, 0)
    ON CONFLICT (empresa_id, contador, clave) DO NOTHING;
    IF NOT FOUND THEN
      SELECT n.numero INTO v_numero FROM public.numeros_reservados n
       WHERE n.empresa_id = p_empresa_id AND n.contador = 'PC' AND n.clave = p_clave;
      RETURN v_numero;
    END IF;
  END IF;

  -- The counter row is locked until the end of the call: concurrent callers take turns
  -- and each reads what the previous one left.
  INSERT INTO public.contadores (empresa_id, tipo, ultimo)
  VALUES (p_empresa_id, 'PC', 0)
  ON CONFLICT (empresa_id, tipo) DO NOTHING;
  SELECT c.ultimo INTO v_ultimo FROM public.contadores c
   WHERE c.empresa_id = p_empresa_id AND c.tipo = 'PC'
     FOR UPDATE;
  SELECT max(p.numero) INTO v_mayor FROM public.presupuestos_capitulados p
   WHERE p.empresa_id = p_empresa_id;
  v_numero := greatest(coalesce(v_ultimo, 0), coalesce(v_mayor, 0)) + 1;
  UPDATE public.contadores SET ultimo = v_numero
   WHERE empresa_id = p_empresa_id AND tipo = 'PC';

  IF p_clave IS NOT NULL THEN
    UPDATE public.numeros_reservados SET numero = v_numero
     WHERE empresa_id = p_empresa_id AND contador = 'PC' AND clave = p_clave;
  END IF;
  RETURN v_numero;
END
$$;

REVOKE ALL ON FUNCTION public.consumir_numero_presupuesto(uuid, uuid) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.consumir_numero_presupuesto(uuid, uuid) TO authenticated, service_role;
