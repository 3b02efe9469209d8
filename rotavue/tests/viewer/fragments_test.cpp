// The fragments byte for byte, for export number 12. Values from outside travel between the
// obfuscator's data marks; the texts below are compared with the marks taken out, except where
// a test is about the marks.
#include "viewer/fragments.h"
#include "viewer/js_obfuscator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using viewer::export_values;

// Every option is on for export 12, so every identifier starts with qvrt12_. Four columns and two
// rows with five loaded images give the preload list 0_0 to 0_3 and then 1_0.
export_values all_on() {
    export_values v;
    v.export_number = 12;
    v.show_play = v.show_left_right = v.show_fullscreen = v.show_drag_to_spin = true;
    v.up_down = v.zoom = true;
    v.entered_preview_width = 300;
    v.entered_preview_height = 200;
    v.columns = 4;
    v.rows = 2;
    v.loaded_images = 5;
    v.images_prefix = v.icon_prefix = "ring/";
    v.icon_urls["drag_to_spin.png"] = "ring/drag_to_spin.png";
    return v;
}

// One row of 36 columns with every option off, the case in which only horizontal panning is set
// up.
export_values all_off() {
    export_values v;
    v.export_number = 12;
    v.columns = 36;
    v.rows = 1;
    return v;
}

std::string plain(const std::string& text) {
    return js_without_data_marks(text);
}

// Each line is one piece of a JavaScript string concatenation ending in +. With every option on,
// all eight buttons appear. With every option off, the button that leaves full screen is the only
// one left.
TEST(Fragments, FullscreenButtons) {
    EXPECT_EQ(viewer::fullscreen_buttons(all_on()),
              "  \"<div class='qvrt12_unset qvrt12_button_play' onClick='clearTimeout(qvrt12_timout_delay);qvrt12_as_direction=0;qvrt12_play();'></div>\"+\r\n"
              "  \"<div class='qvrt12_unset qvrt12_button_left' onClick='qvrt12_stop();qvrt12_left();'></div>\"+\r\n"
              "  \"<div class='qvrt12_unset qvrt12_button_up' onClick='qvrt12_stop();qvrt12_up();'></div>\"+\r\n"
              "  \"<div class='qvrt12_unset qvrt12_button_down' onClick='qvrt12_stop();qvrt12_down();'></div>\"+\r\n"
              "  \"<div class='qvrt12_unset qvrt12_button_right' onClick='qvrt12_stop();qvrt12_right();'></div>\"+\r\n"
              "  \"<div class='qvrt12_unset qvrt12_button_plus' onClick='qvrt12_stop();qvrt12_plus();'></div>\"+\r\n"
              "  \"<div class='qvrt12_unset qvrt12_button_minus' onClick='qvrt12_stop();qvrt12_minus();'></div>\"+\r\n"
              "  \"<div class='qvrt12_unset qvrt12_button_smaller' onClick='qvrt12_quit_fullscreen();'></div>\"+");
    EXPECT_EQ(viewer::fullscreen_buttons(all_off()),
              "  \"<div class='qvrt12_unset qvrt12_button_smaller' onClick='qvrt12_quit_fullscreen();'></div>\"+");
}

// The icon's address comes from icon_urls and travels as marked data, hence plain(). With
// drag-to-spin off, the fragment is empty.
TEST(Fragments, DragToSpin) {
    EXPECT_EQ(plain(viewer::drag_to_spin(all_on())),
              "    <img class=\"qvrt12_unset qvrt12_drag_to_spin\" src=\"ring/drag_to_spin.png\" "
              "style=\"pointer-events:none;position:absolute;width:95px;height:50px;\">\\\r\n");
    EXPECT_EQ(viewer::drag_to_spin(all_off()), "");
}

// Type 0 uses the entered 300 × 200, and the other types fill their parent. Type 2 keeps the
// parent's width at 1.5 times its height (300 / 200). Type 3 keeps its height at 200 / 300 of its
// width, printed at full precision as the float nearest two thirds. Type 7 gives the same text as
// type 1.
TEST(Fragments, SizingElementByType) {
    struct expectation {
        int size_type;
        const char* html_start;
        const char* parent_resizer;
    };
    const expectation table[] = {
        {0, "<div style=\"width:300px;height:200px;\">", ""},
        {1, "<div style=\"width:100%;height:100%;\">", ""},
        {2, "<div style=\"width:100%;height:100%;\">",
         "if(outer.parentNode.style.width!=outer.parentNode.parentNode.offsetHeight*1.5+\"px\")\r\n"
         "  outer.parentNode.style.width=outer.parentNode.parentNode.offsetHeight*1.5+\"px\";"},
        {3, "<div style=\"width:100%;height:100%;\">",
         "if(outer.parentNode.style.height!=outer.parentNode.parentNode.offsetWidth*0.666666686534881591796875+\"px\")\r\n"
         "  outer.parentNode.style.height=outer.parentNode.parentNode.offsetWidth*0.666666686534881591796875+\"px\";"},
        {7, "<div style=\"width:100%;height:100%;\">", ""},
    };
    for (const expectation& row : table) {
        // Each row starts from all_on, so only size_type changes between rows.
        export_values v = all_on();
        v.size_type = row.size_type;
        EXPECT_EQ(viewer::html_start(v), row.html_start) << "size_type " << row.size_type;
        EXPECT_EQ(viewer::parent_resizer(v), row.parent_resizer) << "size_type " << row.size_type;
    }
}

// With two rows, panning goes in every direction, and DIRECTION_ALL is padded with spaces to the
// width of DIRECTION_HORIZONTAL; swipe is switched off. A spin_delay of 1.5 s becomes a setTimeout
// of 1500 ms, and the icon prefix names where hammer.min.js is expected.
TEST(Fragments, ScriptEndWithSeveralRows) {
    export_values v = all_on();
    v.icon_prefix = "lib/";
    v.spin_delay = 1.5f;
    const std::string text = viewer::script_end(v);
    // Zoom being on adds pinch handling, which clamps the pan offsets to half of the zoomed outer
    // element's overflow. At zoom 2 on an outer element 300 wide, max_w is (600 − 300) / 2 = 150.
    EXPECT_EQ(plain(text),
              "window.addEventListener('resize',function(event)\r\n{\r\n  qvrt12_fullscreen_update();\r\n});"
              "if(qvrt12_as_mode!=0)\r\n  qvrt12_timout_delay=setTimeout(qvrt12_play,1500);\r\n"
              "document.addEventListener('keydown',function(evt)\r\n{\r\n  evt=evt||window.event;\r\n"
              "  if(evt.keyCode==27)\r\n    qvrt12_quit_fullscreen();\r\n});\r\n"
              "if(/Android|webOS|iPhone|iPad|iPod|BlackBerry/i.test(navigator.userAgent))\r\n{\r\n"
              "  vec=document.getElementsByClassName('qvrt12_button_fullscreen');\r\n  for(i=0;i<vec.length;i++)\r\n"
              "    vec[i].style.display=\"none\";\r\n}\r\n"
              "if(!(typeof Hammer==='function'))\r\n  alert('Error: lib/hammer.min.js seems to be unavailable.');\r\n"
              "  var vec=document.getElementsByClassName('qvrt12_overlay');\r\n  if(vec.length<=0)\r\n    return;\r\n"
              "  vec[0].addEventListener('mousedown',function mouseDown(){clearInterval(qvrt12_movement_delta_timer);});\r\n"
              "var mc=new Hammer(vec[0]);\r\n"
              "mc.get('pan').set({direction:Hammer.DIRECTION_ALL       ,pointers:0});\r\n"
              "mc.get('swipe').set({enable:false});\r\n"
              "mc.on(\"panstart\", function(ev)\r\n{\r\n  ev.screenX=ev.center.x;\r\n  ev.screenY=ev.center.y;\r\n"
              "  qvrt12_mouse_down(ev,false);\r\n});\r\n"
              "mc.on(\"panleft panright panup pandown\",function(ev)\r\n{\r\n  if(ev.pointers.length>1)\r\n    return;\r\n"
              "  ev.screenX=ev.center.x;\r\n  ev.screenY=ev.center.y;\r\n  qvrt12_mouse_move(ev,false);\r\n});\r\n"
              "mc.on(\"panend\",function(ev)\r\n{\r\n  if(ev.pointers.length>1)\r\n    return;\r\n"
              "  ev.screenX=ev.center.x;\r\n  ev.screenY=ev.center.y;\r\n  qvrt12_mouse_up(ev,false);\r\n});\r\n"
              "mc.get('pinch').set({enable:true});\r\n"
              "mc.on(\"pinch\",function(ev)\r\n{\r\n  ev.screenX=ev.center.x;\r\n  ev.screenY=ev.center.y;\r\n"
              "  ev.scale*=ev.scale;\r\n"
              "  qvrt12_current_zoom=ev.scale*qvrt12_last_zoom_pinched-qvrt12_pinch_offset;\r\n"
              "  if(ev.scale<1)\r\n  {\r\n    var outer=document.getElementById('qvrt12_outer');\r\n"
              "    if(outer==null)\r\n      return;\r\n"
              "    var max_w=(outer.offsetWidth*qvrt12_current_zoom-outer.offsetWidth)/2;\r\n    if(max_w<0)\r\n"
              "      max_w=0;\r\n    if(qvrt12_current_x<-max_w)\r\n    {\r\n      qvrt12_current_x=-max_w;\r\n"
              "      qvrt12_mouse_x_when_down_with_offset=ev.screenX+max_w;\r\n    }\r\n    else\r\n"
              "    if(qvrt12_current_x>max_w)\r\n    {\r\n      qvrt12_current_x=max_w;\r\n"
              "      qvrt12_mouse_x_when_down_with_offset=ev.screenX-max_w;\r\n    }\r\n\r\n"
              "    var max_h=(outer.offsetHeight*qvrt12_current_zoom-outer.offsetHeight)/2;\r\n    if(max_h<0)\r\n"
              "      max_h=0;\r\n    if(qvrt12_current_y<-max_h)\r\n    {\r\n      qvrt12_current_y=-max_h;\r\n"
              "      qvrt12_mouse_y_when_down_with_offset=ev.screenY+max_h;\r\n    }\r\n    else\r\n"
              "    if(qvrt12_current_y>max_h)\r\n    {\r\n      qvrt12_current_y=max_h;\r\n"
              "      qvrt12_mouse_y_when_down_with_offset=ev.screenY-max_h;\r\n    }\r\n  }\r\n"
              "  if(qvrt12_current_zoom<1)\r\n    qvrt12_pinch_offset=ev.scale*qvrt12_last_zoom_pinched-1;\r\n"
              "  if(qvrt12_current_zoom>qvrt12_max_zoom)\r\n"
              "    qvrt12_pinch_offset=ev.scale*qvrt12_last_zoom_pinched-qvrt12_max_zoom;\r\n"
              "  ev.deltaY=0;\r\n  qvrt12_MouseWheelHandler(ev);\r\n  qvrt12_current_zoom_last_pinch=qvrt12_current_zoom;\r\n"
              "});\r\n"
              "mc.on(\"pinchstart\",function(ev)\r\n{\r\n"
              "  qvrt12_pinch_offset+=ev.scale*qvrt12_last_zoom_pinched-qvrt12_last_pinch;\r\n});\r\n"
              "mc.on(\"pinchend\",function(ev)\r\n{\r\n  qvrt12_last_pinch=ev.scale*qvrt12_last_zoom_pinched;\r\n"
              "  qvrt12_last_zoom_pinched=qvrt12_current_zoom;\r\n});\r\n"
              "qvrt12_share_touch_with_page(mc);\r\n");
    // The icon prefix is data: the obfuscator passes it unchanged.
    EXPECT_NE(text.find(js_protected("lib/")), std::string::npos);
}

// With one row, panning is horizontal only and the swipe line is left out entirely. A spin_delay
// of 0 still sets a timeout, of 0 ms.
TEST(Fragments, ScriptEndWithOneRowPansHorizontallyOnly) {
    export_values v = all_off();
    v.spin_delay = 0.0f;
    const std::string text = viewer::script_end(v);
    EXPECT_NE(text.find("setTimeout(qvrt12_play,0);\r\n"), std::string::npos);
    EXPECT_NE(text.find("var mc=new Hammer(vec[0]);\r\n"
                        "mc.get('pan').set({direction:Hammer.DIRECTION_HORIZONTAL,pointers:0});\r\n"
                        "mc.on(\"panstart\", function(ev)"),
              std::string::npos);
    EXPECT_EQ(text.find("swipe"), std::string::npos);
}

// The markup lines end in a backslash because they continue a JavaScript string across line
// breaks. The five preload images are named row_column over four columns, so image 4 becomes 1_0.
// Each uses the images prefix ring/ and a .jpg ending.
TEST(Fragments, HtmlEndWithEveryButtonAndThePreloadImages) {
    EXPECT_EQ(plain(viewer::html_end(all_on())),
              "    <div class=\"qvrt12_unset qvrt12_button_play\" onClick=\"qvrt12_onlick_play();\"></div>\\\r\n"
              "    <div class=\"qvrt12_unset qvrt12_button_left\" onClick=\"qvrt12_hide_hint();qvrt12_stop();qvrt12_autoplay=false;qvrt12_left();\"></div>\\\r\n"
              "    <div class=\"qvrt12_unset qvrt12_button_up\" onClick=\"qvrt12_hide_hint();qvrt12_down();qvrt12_autoplay=false;\"></div>\\\r\n"
              "    <div class=\"qvrt12_unset qvrt12_button_down\" onClick=\"qvrt12_hide_hint();qvrt12_up();qvrt12_autoplay=false;\"></div>\\\r\n"
              "    <div class=\"qvrt12_unset qvrt12_button_right\" onClick=\"qvrt12_hide_hint();qvrt12_stop();qvrt12_autoplay=false;qvrt12_right();\"></div>\\\r\n"
              "    <div class=\"qvrt12_unset qvrt12_button_plus\" onClick=\"qvrt12_hide_hint();qvrt12_stop();qvrt12_autoplay=false;qvrt12_plus();\"></div>\\\r\n"
              "    <div class=\"qvrt12_unset qvrt12_button_minus\" onClick=\"qvrt12_hide_hint();qvrt12_stop();qvrt12_autoplay=false;qvrt12_minus();\"></div>\\\r\n"
              "    <div class=\"qvrt12_unset qvrt12_button_fullscreen\" onClick=\"qvrt12_hide_hint();qvrt12_fullscreen();\"></div>\\\r\n"
              "  </div>\\\r\n </div>\\\r\n</div>\\\r\n<div class=\"qvrt12_unset\" id=\"qvrt12_thumbnails\">\\"
              "<img class=\"qvrt12_unset hide\" src=\"ring/0_0.jpg\">\\\r\n"
              "<img class=\"qvrt12_unset hide\" src=\"ring/0_1.jpg\">\\\r\n"
              "<img class=\"qvrt12_unset hide\" src=\"ring/0_2.jpg\">\\\r\n"
              "<img class=\"qvrt12_unset hide\" src=\"ring/0_3.jpg\">\\\r\n"
              "<img class=\"qvrt12_unset hide\" src=\"ring/1_0.jpg\">\\\r\n"
              "</div>\\\r\n</div>\\\r\n");
}

// In the central mode there are no buttons and no preload images, even with 36 loaded. Only the
// closing tags and an empty thumbnails element remain.
TEST(Fragments, HtmlEndWithoutButtonsInTheCentralMode) {
    export_values v = all_off();
    v.central_mode = true;
    v.loaded_images = 36;
    EXPECT_EQ(viewer::html_end(v),
              "  </div>\\\r\n </div>\\\r\n</div>\\\r\n<div class=\"qvrt12_unset\" id=\"qvrt12_thumbnails\">\\"
              "</div>\\\r\n</div>\\\r\n");
}

// A prefix holding quotes and markup comes out attribute-escaped, as text inside the src value.
// One loaded image leaves a single preload tag to search.
TEST(Fragments, PrefixWithQuotesStaysInsideItsAttribute) {
    export_values v = all_on();
    v.images_prefix = "x\"><script>alert(1)</script>'/";
    v.loaded_images = 1;
    const std::string text = plain(viewer::html_end(v));
    EXPECT_NE(text.find("src=\"x&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;&#39;/0_0.jpg\""), std::string::npos)
        << text;
}

// The direct form, with the preload images made as elements instead of markup from the address.
const char* const direct_form =
    "  var vec=document.getElementsByClassName('qvrt12_image');\r\n  for(i=0;i<vec.length;i++)\r\n  {\r\n"
    "    vec[i].src=qvrt12_prefix+qvrt12_active_image_v+'_'+qvrt12_active_image_h+'.png';\r\n"
    "    vec[i].onload=function()\r\n    {\r\n"
    "      if(typeof qvrt12_play_timer=='undefined'&&qvrt12_autoplay==false)\r\n"
    "        qvrt12_callback_image_preview_loaded(qvrt12_create_event());\r\n    };\r\n  }\r\n"
    "  var vec=document.getElementsByClassName('qvrt12_fs_image');\r\n  for(i=0;i<vec.length;i++)\r\n  {\r\n"
    "    vec[i].src=qvrt12_prefix+qvrt12_active_image_v+'_'+qvrt12_active_image_h+'.png';\r\n"
    "    vec[i].onload=function()\r\n    {\r\n"
    "      if(typeof qvrt12_play_timer=='undefined'&&qvrt12_autoplay==false)\r\n"
    "        qvrt12_callback_image_preview_fullscreen_loaded(qvrt12_create_event());\r\n    };\r\n  }\r\n\r\n"
    "  var element=document.getElementById(\"qvrt12_thumbnails\");\r\n  if(element!=null)\r\n"
    "    for(var pos_y=0;pos_y<qvrt12_images_v;pos_y++)\r\n      for(var pos_x=0;pos_x<qvrt12_images_h;pos_x++)\r\n"
    "      {\r\n        var preload=document.createElement(\"img\");\r\n        preload.className=\"hide\";\r\n"
    "        preload.src=qvrt12_prefix+pos_y+\"_\"+pos_x+\".\"+qvrt12_suffix;\r\n"
    "        element.appendChild(preload);\r\n      }\r\n"
    "  var vec=document.getElementsByClassName('qvrt12_image');\r\n  for(i=0;i<vec.length;i++)\r\n"
    "    vec[i].src=qvrt12_prefix+qvrt12_active_image_v+'_'+qvrt12_active_image_h+'.png';\r\n"
    "  var vec=document.getElementsByClassName('qvrt12_fs_image');\r\n  for(i=0;i<vec.length;i++)\r\n"
    "    vec[i].src=qvrt12_prefix+qvrt12_active_image_v+'_'+qvrt12_active_image_h+'.png';\r\n"
    "  qvrt12_update_size();\r\n  qvrt12_load_high_resolution();\r\n"
    "  vec=document.getElementsByClassName('qvrt12_wrapper');\r\n  for(i=0;i<vec.length;i++)\r\n"
    "    vec[i].style.visibility='visible';\r\n";

// Without the central mode, the script sets the image addresses and makes the preload elements at
// once, with png as the ending of the image names.
TEST(Fragments, CentralHtmlDirectForm) {
    export_values v = all_on();
    v.image_suffix = "png";
    EXPECT_EQ(plain(viewer::central_html(v)), direct_form);
}

// In the central mode the same statements run inside an XMLHttpRequest handler for
// qv_rotavue.json. They run only once a valid description has set the image counts, sizes and
// suffix.
TEST(Fragments, CentralHtmlRequestForm) {
    export_values v = all_on();
    v.image_suffix = "png";
    v.central_mode = true;
    std::string indented;
    // Builds the expected inner part: every line of direct_form moves four spaces right, while a
    // bare \r\n line stays empty. This relies on every line of direct_form ending in \r\n.
    for (const char* line = direct_form; *line;) {
        // Adding 2 steps past the \r\n to the start of the next line.
        const char* end = std::strstr(line, "\r\n") + 2;
        if (end - line > 2)
            indented += "    ";
        indented.append(line, end);
        line = end;
    }
    // Text that does not parse leaves obj null, and qvrt12_valid_description decides. After the
    // shared statements, the handler hides the up and down buttons when there is at most one row,
    // then updates the size.
    EXPECT_EQ(plain(viewer::central_html(v)),
              "var xhttp=new XMLHttpRequest();\r\n  xhttp.onreadystatechange=function()\r\n  {\r\n"
              "    if(this.readyState==4&&this.status==200)\r\n    {\r\n"
              "      var obj=null;\r\n      try\r\n      {\r\n        obj=JSON.parse(this.responseText);\r\n      }\r\n"
              "      catch(error)\r\n      {\r\n      }\r\n      if(!qvrt12_valid_description(obj))\r\n        return;\r\n"
              "      qvrt12_active_image_h=obj.active_image_h;\r\n      qvrt12_active_image_v=obj.active_image_v;\r\n"
              "      qvrt12_images_h=obj.images_h;\r\n      qvrt12_images_v=obj.images_v;\r\n"
              "      qvrt12_suffix=obj.image_suffix;\r\n      qvrt12_output_width =obj.output_width;\r\n"
              "      qvrt12_output_height=obj.output_height;\r\n      qvrt12_output_width_full =obj.image_width;\r\n"
              "      qvrt12_output_height_full=obj.image_height;\r\n      qvrt12_image_full_width =obj.image_width;\r\n"
              "      qvrt12_image_full_height=obj.image_height;\r\n\r\n" +
                  indented +
                  "\r\n      if(qvrt12_images_v<=1)\r\n      {\r\n"
                  "        vec=document.getElementsByClassName('qvrt12_button_up');\r\n        for(i=0;i<vec.length;i++)\r\n"
                  "          vec[i].style.display='none';\r\n"
                  "        vec=document.getElementsByClassName('qvrt12_button_down');\r\n        for(i=0;i<vec.length;i++)\r\n"
                  "          vec[i].style.display='none';\r\n      }\r\n      qvrt12_update_size()\r\n    }\r\n  };\r\n"
                  "  xhttp.open(\"GET\",qvrt12_prefix+\"qv_rotavue.json\",true);\r\n  xhttp.send();\r\n");
}

}  // namespace
