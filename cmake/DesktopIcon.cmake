# lp_desktop_icon(TARGET ID): builds the program's icon (dist/icons/ID.svg)
# into TARGET as the resource ":/icons/ID.svg", so its windows show it also
# where it is not installed (a build tree); SetDesktopIdentity picks it up.
function(lp_desktop_icon target id)
  qt_add_resources(${target} "${target}_desktop_icon"
    PREFIX "/icons"
    BASE "${PROJECT_SOURCE_DIR}/dist/icons"
    FILES "${PROJECT_SOURCE_DIR}/dist/icons/${id}.svg")
endfunction()
