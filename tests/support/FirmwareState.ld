/* Added to the default link of the host test and fuzz programs: the
   firmware's writable RAM (initialised data and zero-initialised data, from
   every firmware library) gathered in two output sections with their bounds,
   so that FirmwareState.cpp resets all of it, whatever globals the firmware
   gains. Constant data, the model, the platform and the tests stay where the
   default script puts them. */
SECTIONS
{
  .zelv_fw_data : {
    zelv_fw_data_begin = .;
    *libzelv_fw*.a:*(.data .data.[!r]* .data.rel .data.rel.local .data.rel.local.*)
    zelv_fw_data_end = .;
  }
}
INSERT AFTER .data;

SECTIONS
{
  .zelv_fw_bss (NOLOAD) : {
    zelv_fw_bss_begin = .;
    *libzelv_fw*.a:*(.bss .bss.* COMMON)
    zelv_fw_bss_end = .;
  }
}
INSERT AFTER .bss;
