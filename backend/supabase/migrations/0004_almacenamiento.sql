-- The file buckets: product photos (productos), company logos (logos) and repair
-- photos (reparaciones). Anyone reads them through their public address; a signed-in
-- account writes only under its own company's folder (paths "<empresa_id>/...").
-- Objects are never deleted by the program.
--
-- Without Supabase's storage schema (a plain PostgreSQL) this part is left out.
DO $$
BEGIN
  IF to_regnamespace('storage') IS NULL THEN
    RAISE WARNING 'Sin esquema storage: no se crean los buckets';
    RETURN;
  END IF;

  INSERT INTO storage.buckets (id, name, public)
  VALUES ('productos', 'productos', true),
         ('logos', 'logos', true),
         ('reparaciones', 'reparaciones', true)
  ON CONFLICT (id) DO UPDATE SET public = true;

  DROP POLICY IF EXISTS quexal_lectura_publica ON storage.objects;
  CREATE POLICY quexal_lectura_publica ON storage.objects FOR SELECT TO anon, authenticated
    USING (bucket_id IN ('productos', 'logos', 'reparaciones'));

  DROP POLICY IF EXISTS quexal_subida_empresa ON storage.objects;
  CREATE POLICY quexal_subida_empresa ON storage.objects FOR INSERT TO authenticated
    WITH CHECK (bucket_id IN ('productos', 'logos', 'reparaciones')
                AND starts_with(name, (SELECT public.mi_empresa_id())::text || '/'));

  -- Replacing an object (the photo or logo uploaded again with overwrite).
  DROP POLICY IF EXISTS quexal_cambio_empresa ON storage.objects;
  CREATE POLICY quexal_cambio_empresa ON storage.objects FOR UPDATE TO authenticated
    USING (bucket_id IN ('productos', 'logos', 'reparaciones')
           AND starts_with(name, (SELECT public.mi_empresa_id())::text || '/'))
    WITH CHECK (bucket_id IN ('productos', 'logos', 'reparaciones')
                AND starts_with(name, (SELECT public.mi_empresa_id())::text || '/'));
END
$$;
