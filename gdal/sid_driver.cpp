// Registers the OrvexSID driver: GDAL calls GDALRegister_OrvexSID when it
// loads gdal_OrvexSID.so from its plug-in folder (or GDAL_DRIVER_PATH).
#include <gdal_priv.h>

#include "decoder/color/transformer_registry.h"
#include "gdal/create_copy.h"
#include "gdal/read_threads.h"
#include "gdal/sid_dataset.h"

// C linkage keeps the name unmangled and default visibility exports it, so GDAL can look the
// function up by name in the loaded library.
extern "C" __attribute__((visibility("default"))) void GDALRegister_OrvexSID();

void GDALRegister_OrvexSID() {
  // When the running GDAL does not match the headers this was built with, nothing is registered.
  if (!GDAL_CHECK_VERSION("OrvexSID")) return;
  if (GDALGetDriverByName("OrvexSID") != nullptr) return;
  // Runs before RegisterDriver, so the factories are in place before GDAL can call Open or
  // create_copy.
  Orvex::register_standard_factories();

  auto* driver = new GDALDriver();
  driver->SetDescription("OrvexSID");
  driver->SetMetadataItem(GDAL_DCAP_RASTER, "YES");
  driver->SetMetadataItem(GDAL_DMD_LONGNAME, "MrSID (Orvex decoder and encoder)");
  driver->SetMetadataItem(GDAL_DMD_EXTENSION, "sid");
  driver->SetMetadataItem(GDAL_DCAP_VIRTUALIO, "YES");
  driver->SetMetadataItem(GDAL_DMD_CREATIONDATATYPES, "Byte");
  driver->SetMetadataItem(GDAL_DMD_CREATIONOPTIONLIST, Orvex::Gdal::kCreationOptionList);
  driver->SetMetadataItem(GDAL_DMD_OPENOPTIONLIST, Orvex::Gdal::kOpenOptionList);
  driver->pfnIdentify = Orvex::Gdal::SIDDataset::Identify;
  driver->pfnOpen = Orvex::Gdal::SIDDataset::Open;
  driver->pfnCreateCopy = Orvex::Gdal::create_copy;
  driver->pfnCreate = Orvex::Gdal::refuse_create;
  // The driver manager owns the driver from here on, so it is not deleted here.
  GetGDALDriverManager()->RegisterDriver(driver);
}
