// The dBASE III engine; see dbase.h.
namespace tarnwell {}
