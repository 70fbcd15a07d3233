# Helpers that give every folder the same build rules.

set(ZV_WARNINGS -Wall -Wextra -Werror -Wno-missing-field-initializers)
if(ZV_UNITY AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # GCC accepts a type of an anonymous namespace inside a named class only in the main file, which no source
  # of a batch is; the warning stays meaningful for headers, which ZV_UNITY=OFF builds still check.
  list(APPEND ZV_WARNINGS -Wno-subobject-linkage)
endif()

# Ninja reruns moc only for the sources it already knows, so a file added to an existing build would miss
# its moc output. When a target's list of sources changes, drop moc's stamp so it runs again.
function(zv_refresh_autogen target sources)
  string(SHA1 sources_hash "${sources}")
  set(hash_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_sources.sha1")
  set(previous_hash "")
  if(EXISTS "${hash_file}")
    file(READ "${hash_file}" previous_hash)
  endif()
  if(NOT previous_hash STREQUAL sources_hash)
    file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp")
    file(WRITE "${hash_file}" "${sources_hash}")
  endif()
endfunction()

# zv_add_library(<folder> [SOURCES ...] [DEPS ...])
# One static library per source folder, named zv_<folder>. Without SOURCES, every .cpp of the
# folder is taken (new classes need no edit here). Include paths are rooted at src/.
function(zv_add_library folder)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_SOURCES)
    file(GLOB ARG_SOURCES CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  endif()
  add_library(zv_${folder} STATIC ${ARG_SOURCES})
  zv_refresh_autogen(zv_${folder} "${ARG_SOURCES}")
  target_include_directories(zv_${folder} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_compile_options(zv_${folder} PRIVATE ${ZV_WARNINGS})
  target_link_libraries(zv_${folder} PUBLIC ${ARG_DEPS})
  if(ZV_LIBRARY_PCH)
    target_precompile_headers(zv_${folder} PRIVATE
      <QtCore/QString> <QtCore/QVariant> <QtCore/QList> <QtCore/QHash> <QtCore/QMap> <memory> <optional>)
  endif()
endfunction()

# The test main and the local HTTPS peer, compiled once for every test executable.
function(zv_add_test_support)
  if(TARGET zv_testsupport)
    return()
  endif()
  add_library(zv_testsupport STATIC
    "${PROJECT_SOURCE_DIR}/tests/common/TestMain.cpp" "${PROJECT_SOURCE_DIR}/tests/common/TestMain.h"
    "${PROJECT_SOURCE_DIR}/tests/common/HttpsPeer.cpp" "${PROJECT_SOURCE_DIR}/tests/common/HttpsPeer.h")
  target_include_directories(zv_testsupport PUBLIC "${PROJECT_SOURCE_DIR}/tests/common")
  target_compile_options(zv_testsupport PRIVATE ${ZV_WARNINGS})
  target_compile_definitions(zv_testsupport PUBLIC
    ZV_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
    ZV_SHARED_DIR="${ZV_SHARED_DIR}"
    ZV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  target_link_libraries(zv_testsupport PUBLIC Qt6::Test Qt6::Widgets Qt6::Network)
  if(ZV_TEST_PCH)
    # One precompiled header for every test executable (they reuse it below): the Qt headers nearly every test
    # includes. Made once (8 s of CPU under the sanitizers), it saves about 10 s on each of the ~45 test batches.
    # A consumer must be compiled with the same options, so this code gets the tests' -O0 as well.
    zv_test_optimisation(zv_testsupport)
    target_precompile_headers(zv_testsupport PRIVATE
      <QtTest/QTest> <QtTest/QSignalSpy>
      <QtCore/QDir> <QtCore/QDirIterator> <QtCore/QFile> <QtCore/QFileInfo> <QtCore/QTemporaryDir>
      <QtCore/QStandardPaths> <QtCore/QProcess> <QtCore/QThread> <QtCore/QTimer> <QtCore/QElapsedTimer>
      <QtCore/QRegularExpression> <QtCore/QJsonArray> <QtCore/QJsonDocument> <QtCore/QJsonObject>
      <QtCore/QBuffer> <QtCore/QMimeData> <QtCore/QRandomGenerator> <QtCore/QScopeGuard> <QtCore/QPointer>
      <QtCore/QSet> <QtCore/QUrl>
      <QtGui/QAction> <QtGui/QImage> <QtGui/QPainter> <QtGui/QPdfWriter> <QtGui/QUndoStack>
      <QtWidgets/QApplication> <QtWidgets/QCheckBox> <QtWidgets/QComboBox> <QtWidgets/QDialog>
      <QtWidgets/QLabel> <QtWidgets/QLineEdit> <QtWidgets/QListWidget> <QtWidgets/QMainWindow>
      <QtWidgets/QMenu> <QtWidgets/QMessageBox> <QtWidgets/QPushButton> <QtWidgets/QTableView>
      <algorithm> <functional> <map> <memory> <optional> <vector>)
  endif()
endfunction()

# In the optimised build the tests' own code is compiled without optimisation: the code under test keeps the
# shipped optimisation in its libraries, and the test folders compile in 40 % less time.
function(zv_test_optimisation target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_BUILD_TYPE MATCHES "^(RelWithDebInfo|Release)$")
    target_compile_options(${target} PRIVATE -O0)
  endif()
endfunction()

# zv_add_test(<folder> DEPS ...)
# One test executable per tests/<folder>, holding every tst_*.cpp of it. Each test class registers
# itself with ZV_TEST_CLASS(Name) and becomes its own ctest entry "<folder>.<Name>".
function(zv_add_test folder)
  cmake_parse_arguments(ARG "" "" "DEPS;EXTRA_SOURCES" ${ARGN})
  zv_add_test_support()
  file(GLOB test_sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp")
  # The test support is linked in already.
  list(FILTER ARG_EXTRA_SOURCES EXCLUDE REGEX "/tests/common/(HttpsPeer|TestMain)\\.cpp$")
  set(exe tst_${folder})
  add_executable(${exe} ${test_sources} ${ARG_EXTRA_SOURCES})
  target_compile_options(${exe} PRIVATE ${ZV_WARNINGS})
  target_link_libraries(${exe} PRIVATE zv_testsupport ${ARG_DEPS})
  zv_test_optimisation(${exe})
  # The test support's precompiled header, made once for all: a header of its own per folder (one to three
  # batches each) would cost more than it saves.
  if(ZV_TEST_PCH)
    target_precompile_headers(${exe} REUSE_FROM zv_testsupport)
  endif()
  zv_refresh_autogen(${exe} "${test_sources}")
  file(STRINGS "${PROJECT_SOURCE_DIR}/tests/costs.txt" cost_lines REGEX "^${folder}\\.")
  foreach(src ${test_sources})
    file(STRINGS "${src}" lines REGEX "^ZV_TEST_CLASS\\(")
    foreach(line ${lines})
      string(REGEX REPLACE "^ZV_TEST_CLASS\\(([A-Za-z0-9_]+)\\).*" "\\1" cls "${line}")
      add_test(NAME ${folder}.${cls} COMMAND ${exe} ${cls})
      set(sanitizer_env "")
      if(ZV_SANITIZE)
        # Rows that only repeat a case at scale (thousands of records through the same code) read this and stay
        # in the optimised run, where they cost a tenth.
        set(sanitizer_env ";ZV_UNDER_SANITIZERS=1")
      endif()
      # The long kill tests kill their child at random moments six or eight times. Under the sanitizers every
      # start of the child costs seconds, so there they kill three times; the optimised run keeps their own
      # count, and the tools/*-kill-test scripts run hundreds.
      if(ZV_SANITIZE AND "${folder}.${cls}" MATCHES "^(bills\\.TestBillsKillRecovery|database\\.BinderMergeKill|app\\.TransferKill)$")
        string(APPEND sanitizer_env ";ZV_KILL_COUNT=3")
      endif()
      set_tests_properties(${folder}.${cls} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/lsan.supp:print_suppressions=0;UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1;TSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/tsan.supp:halt_on_error=1:second_deadlock_stack=1${sanitizer_env}"
        TIMEOUT 300)
      foreach(cost_line ${cost_lines})
        if(cost_line MATCHES "^${folder}\\.${cls} ([0-9]+)$")
          set_tests_properties(${folder}.${cls} PROPERTIES COST ${CMAKE_MATCH_1})
        endif()
      endforeach()
    endforeach()
  endforeach()
endfunction()

# Points the moc of every target below <dir> that runs moc at the wrapper that hides Qt's and the system's
# include folders from it.
function(zv_use_project_moc dir)
  get_target_property(real_moc Qt6::moc IMPORTED_LOCATION)
  if(NOT real_moc)
    return()
  endif()
  set(ZV_REAL_MOC "${real_moc}")
  set(wrapper "${PROJECT_BINARY_DIR}/moc-project-includes")
  configure_file("${PROJECT_SOURCE_DIR}/cmake/moc-project-includes.in" "${wrapper}" @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(pending "${dir}")
  while(pending)
    list(POP_FRONT pending current)
    get_property(targets DIRECTORY "${current}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target ${targets})
      get_target_property(automoc ${target} AUTOMOC)
      if(automoc)
        set_property(TARGET ${target} PROPERTY AUTOMOC_EXECUTABLE "${wrapper}")
      endif()
    endforeach()
    get_property(subdirs DIRECTORY "${current}" PROPERTY SUBDIRECTORIES)
    list(APPEND pending ${subdirs})
  endwhile()
endfunction()

# The sanitizer build compiles at -O0. A few files hold byte and pixel loops that the tests run over whole
# pages and several-MiB texts; at -O0 under the sanitizers those tests took most of a CI minute. These files
# are compiled at -O1 there (the sanitizers keep every check at that level) and outside the batches, so the
# rest of their target stays at -O0. Call it in the folder that makes the target.
function(zv_sanitized_hot_sources)
  if(ZV_SANITIZE)
    set_property(SOURCE ${ARGN} APPEND PROPERTY COMPILE_OPTIONS -O1)
    set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endfunction()
