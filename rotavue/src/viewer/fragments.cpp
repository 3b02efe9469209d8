#include "viewer/fragments.h"

#include "viewer/escape.h"

#include <stk/text.h>

#include <string_view>

namespace viewer {

namespace {

// Collects fragment text. In code, "$_" stands for the viewer prefix with the export number
// ("qvrt12_"), as in the template's sources; values are appended as they are.
class code_writer {
public:
    explicit code_writer(int export_number) : prefix_("qvrt" + int_to_string(export_number) + "_") {}

    code_writer& code(std::string_view chunk) {
        std::size_t from = 0;
        for (std::size_t at = chunk.find("$_"); at != std::string_view::npos; at = chunk.find("$_", from)) {
            text_.append(chunk, from, at - from);
            text_ += prefix_;
            from = at + 2;
        }
        text_.append(chunk, from, std::string_view::npos);
        return *this;
    }

    template <typename Value>
    code_writer& value(const Value& value) {
        append(text_, value);
        return *this;
    }

    std::string take() { return std::move(text_); }

private:
    std::string prefix_;
    std::string text_;
};

// Every non-empty line of `text` (lines end with CR LF) indented by `indent`.
std::string indented(std::string_view text, std::string_view indent) {
    std::string out;
    std::size_t from = 0;
    while (from < text.size()) {
        std::size_t end = text.find("\r\n", from);
        end = end == std::string_view::npos ? text.size() : end + 2;
        if (text.compare(from, 2, "\r\n") != 0)
            out += indent;
        out.append(text, from, end - from);
        from = end;
    }
    return out;
}

// The statements that show the first image, the same in both forms of central_html. The preload
// images are made as elements: the address holds the folder the page passed, never markup.
std::string show_first_image(const export_values& values) {
    const std::string suffix = in_script_string(values.image_suffix);
    code_writer out(values.export_number);
    out.code("  var vec=document.getElementsByClassName('$_image');\r\n"
             "  for(i=0;i<vec.length;i++)\r\n"
             "  {\r\n"
             "    vec[i].src=$_prefix+$_active_image_v+'_'+$_active_image_h+'.")
        .value(suffix)
        .code("';\r\n"
              "    vec[i].onload=function()\r\n"
              "    {\r\n"
              "      if(typeof $_play_timer=='undefined'&&$_autoplay==false)\r\n"
              "        $_callback_image_preview_loaded($_create_event());\r\n"
              "    };\r\n"
              "  }\r\n");
    out.code("  var vec=document.getElementsByClassName('$_fs_image');\r\n"
             "  for(i=0;i<vec.length;i++)\r\n"
             "  {\r\n"
             "    vec[i].src=$_prefix+$_active_image_v+'_'+$_active_image_h+'.")
        .value(suffix)
        .code("';\r\n"
              "    vec[i].onload=function()\r\n"
              "    {\r\n"
              "      if(typeof $_play_timer=='undefined'&&$_autoplay==false)\r\n"
              "        $_callback_image_preview_fullscreen_loaded($_create_event());\r\n"
              "    };\r\n"
              "  }\r\n"
              "\r\n");
    out.code("  var element=document.getElementById(\"$_thumbnails\");\r\n"
             "  if(element!=null)\r\n"
             "    for(var pos_y=0;pos_y<$_images_v;pos_y++)\r\n"
             "      for(var pos_x=0;pos_x<$_images_h;pos_x++)\r\n"
             "      {\r\n"
             "        var preload=document.createElement(\"img\");\r\n"
             "        preload.className=\"hide\";\r\n"
             "        preload.src=$_prefix+pos_y+\"_\"+pos_x+\".\"+$_suffix;\r\n"
             "        element.appendChild(preload);\r\n"
             "      }\r\n");
    out.code("  var vec=document.getElementsByClassName('$_image');\r\n"
             "  for(i=0;i<vec.length;i++)\r\n"
             "    vec[i].src=$_prefix+$_active_image_v+'_'+$_active_image_h+'.")
        .value(suffix)
        .code("';\r\n");
    out.code("  var vec=document.getElementsByClassName('$_fs_image');\r\n"
             "  for(i=0;i<vec.length;i++)\r\n"
             "    vec[i].src=$_prefix+$_active_image_v+'_'+$_active_image_h+'.")
        .value(suffix)
        .code("';\r\n");
    out.code("  $_update_size();\r\n"
             "  $_load_high_resolution();\r\n"
             "  vec=document.getElementsByClassName('$_wrapper');\r\n"
             "  for(i=0;i<vec.length;i++)\r\n"
             "    vec[i].style.visibility='visible';\r\n");
    return out.take();
}

}  // namespace

std::string fullscreen_buttons(const export_values& values) {
    code_writer out(values.export_number);
    if (values.show_play)
        out.code("  \"<div class='$_unset $_button_play' onClick='clearTimeout($_timout_delay);$_as_direction=0;$_play();'></div>\"+\r\n");
    if (values.show_left_right)
        out.code("  \"<div class='$_unset $_button_left' onClick='$_stop();$_left();'></div>\"+\r\n");
    if (values.up_down)
        out.code("  \"<div class='$_unset $_button_up' onClick='$_stop();$_up();'></div>\"+\r\n"
                 "  \"<div class='$_unset $_button_down' onClick='$_stop();$_down();'></div>\"+\r\n");
    if (values.show_left_right)
        out.code("  \"<div class='$_unset $_button_right' onClick='$_stop();$_right();'></div>\"+\r\n");
    if (values.zoom)
        out.code("  \"<div class='$_unset $_button_plus' onClick='$_stop();$_plus();'></div>\"+\r\n"
                 "  \"<div class='$_unset $_button_minus' onClick='$_stop();$_minus();'></div>\"+\r\n");
    out.code("  \"<div class='$_unset $_button_smaller' onClick='$_quit_fullscreen();'></div>\"+");
    return out.take();
}

std::string drag_to_spin(const export_values& values) {
    if (!values.show_drag_to_spin)
        return {};
    code_writer out(values.export_number);
    out.code("    <img class=\"$_unset $_drag_to_spin\" src=\"")
        .value(in_markup_attribute(icon_url(values, "drag_to_spin.png")))
        .code("\" style=\"pointer-events:none;position:absolute;width:")
        .value(values.drag_hint.width)
        .code("px;height:")
        .value(values.drag_hint.height)
        .code("px;\">\\\r\n");
    return out.take();
}

std::string html_start(const export_values& values) {
    if (values.size_type != 0)
        return "<div style=\"width:100%;height:100%;\">";
    code_writer out(values.export_number);
    out.code("<div style=\"width:")
        .value(values.entered_preview_width)
        .code("px;height:")
        .value(values.entered_preview_height)
        .code("px;\">");
    return out.take();
}

std::string parent_resizer(const export_values& values) {
    if (values.size_type != 2 && values.size_type != 3)
        return {};
    const float width = static_cast<float>(values.entered_preview_width);
    const float height = static_cast<float>(values.entered_preview_height);
    // 2: the width follows the host's height; 3: the height follows the host's width.
    const bool width_follows = values.size_type == 2;
    const float ratio = width_follows ? width / height : height / width;
    const std::string_view side = width_follows ? "width" : "height";
    const std::string_view host_side = width_follows ? "offsetHeight" : "offsetWidth";
    code_writer out(values.export_number);
    out.code("if(outer.parentNode.style.")
        .code(side)
        .code("!=outer.parentNode.parentNode.")
        .code(host_side)
        .code("*")
        .value(ratio)
        .code("+\"px\")\r\n  outer.parentNode.style.")
        .code(side)
        .code("=outer.parentNode.parentNode.")
        .code(host_side)
        .code("*")
        .value(ratio)
        .code("+\"px\";");
    return out.take();
}

std::string script_end(const export_values& values) {
    code_writer out(values.export_number);
    out.code("window.addEventListener('resize',function(event)\r\n"
             "{\r\n"
             "  $_fullscreen_update();\r\n"
             "});");
    out.code("if($_as_mode!=0)\r\n"
             "  $_timout_delay=setTimeout($_play,")
        .value(values.spin_delay * 1000.0f)
        .code(");\r\n");
    out.code("document.addEventListener('keydown',function(evt)\r\n"
             "{\r\n"
             "  evt=evt||window.event;\r\n"
             "  if(evt.keyCode==27)\r\n"
             "    $_quit_fullscreen();\r\n"
             "});\r\n");
    out.code("if(/Android|webOS|iPhone|iPad|iPod|BlackBerry/i.test(navigator.userAgent))\r\n"
             "{\r\n"
             "  vec=document.getElementsByClassName('$_button_fullscreen');\r\n"
             "  for(i=0;i<vec.length;i++)\r\n"
             "    vec[i].style.display=\"none\";\r\n"
             "}\r\n");
    out.code("if(!(typeof Hammer==='function'))\r\n"
             "  alert('Error: ")
        .value(in_script_string(values.icon_prefix))
        .code("hammer.min.js seems to be unavailable.');\r\n");
    out.code("  var vec=document.getElementsByClassName('$_overlay');\r\n"
             "  if(vec.length<=0)\r\n"
             "    return;\r\n");
    out.code("  vec[0].addEventListener('mousedown',function mouseDown(){clearInterval($_movement_delta_timer);});\r\n");
    out.code("var mc=new Hammer(vec[0]);\r\n");
    if (values.rows > 1)
        out.code("mc.get('pan').set({direction:Hammer.DIRECTION_ALL       ,pointers:0});\r\n"
                 "mc.get('swipe').set({enable:false});\r\n");
    else
        out.code("mc.get('pan').set({direction:Hammer.DIRECTION_HORIZONTAL,pointers:0});\r\n");
    out.code("mc.on(\"panstart\", function(ev)\r\n"
             "{\r\n"
             "  ev.screenX=ev.center.x;\r\n"
             "  ev.screenY=ev.center.y;\r\n"
             "  $_mouse_down(ev,false);\r\n"
             "});\r\n");
    out.code("mc.on(\"panleft panright panup pandown\",function(ev)\r\n"
             "{\r\n"
             "  if(ev.pointers.length>1)\r\n"
             "    return;\r\n"
             "  ev.screenX=ev.center.x;\r\n"
             "  ev.screenY=ev.center.y;\r\n"
             "  $_mouse_move(ev,false);\r\n"
             "});\r\n");
    out.code("mc.on(\"panend\",function(ev)\r\n"
             "{\r\n"
             "  if(ev.pointers.length>1)\r\n"
             "    return;\r\n"
             "  ev.screenX=ev.center.x;\r\n"
             "  ev.screenY=ev.center.y;\r\n"
             "  $_mouse_up(ev,false);\r\n"
             "});\r\n");
    out.code("mc.get('pinch').set({enable:true});\r\n");
    // Hammer's gesture events carry no screen position: the pan anchors below take the centre.
    out.code("mc.on(\"pinch\",function(ev)\r\n"
             "{\r\n"
             "  ev.screenX=ev.center.x;\r\n"
             "  ev.screenY=ev.center.y;\r\n"
             "  ev.scale*=ev.scale;\r\n"
             "  $_current_zoom=ev.scale*$_last_zoom_pinched-$_pinch_offset;\r\n");
    out.code("  if(ev.scale<1)\r\n"
             "  {\r\n"
             "    var outer=document.getElementById('$_outer');\r\n"
             "    if(outer==null)\r\n"
             "      return;\r\n");
    out.code("    var max_w=(outer.offsetWidth*$_current_zoom-outer.offsetWidth)/2;\r\n"
             "    if(max_w<0)\r\n"
             "      max_w=0;\r\n"
             "    if($_current_x<-max_w)\r\n"
             "    {\r\n"
             "      $_current_x=-max_w;\r\n"
             "      $_mouse_x_when_down_with_offset=ev.screenX+max_w;\r\n"
             "    }\r\n"
             "    else\r\n"
             "    if($_current_x>max_w)\r\n"
             "    {\r\n"
             "      $_current_x=max_w;\r\n"
             "      $_mouse_x_when_down_with_offset=ev.screenX-max_w;\r\n"
             "    }\r\n"
             "\r\n");
    out.code("    var max_h=(outer.offsetHeight*$_current_zoom-outer.offsetHeight)/2;\r\n"
             "    if(max_h<0)\r\n"
             "      max_h=0;\r\n"
             "    if($_current_y<-max_h)\r\n"
             "    {\r\n"
             "      $_current_y=-max_h;\r\n"
             "      $_mouse_y_when_down_with_offset=ev.screenY+max_h;\r\n"
             "    }\r\n"
             "    else\r\n"
             "    if($_current_y>max_h)\r\n"
             "    {\r\n"
             "      $_current_y=max_h;\r\n"
             "      $_mouse_y_when_down_with_offset=ev.screenY-max_h;\r\n"
             "    }\r\n"
             "  }\r\n");
    out.code("  if($_current_zoom<1)\r\n"
             "    $_pinch_offset=ev.scale*$_last_zoom_pinched-1;\r\n");
    out.code("  if($_current_zoom>$_max_zoom)\r\n"
             "    $_pinch_offset=ev.scale*$_last_zoom_pinched-$_max_zoom;\r\n");
    out.code("  ev.deltaY=0;\r\n"
             "  $_MouseWheelHandler(ev);\r\n"
             "  $_current_zoom_last_pinch=$_current_zoom;\r\n"
             "});\r\n");
    out.code("mc.on(\"pinchstart\",function(ev)\r\n"
             "{\r\n"
             "  $_pinch_offset+=ev.scale*$_last_zoom_pinched-$_last_pinch;\r\n"
             "});\r\n");
    out.code("mc.on(\"pinchend\",function(ev)\r\n"
             "{\r\n"
             "  $_last_pinch=ev.scale*$_last_zoom_pinched;\r\n"
             "  $_last_zoom_pinched=$_current_zoom;\r\n"
             "});\r\n");
    // A spin of one row leaves vertical swipes to the page; a gesture the browser takes over for
    // scrolling (its pointer cancelled at 0, 0) begins no pan or pinch and ends a drag.
    out.code("$_share_touch_with_page(mc);\r\n");
    return out.take();
}

std::string html_end(const export_values& values) {
    code_writer out(values.export_number);
    if (values.show_play)
        out.code("    <div class=\"$_unset $_button_play\" onClick=\"$_onlick_play();\"></div>\\\r\n");
    if (values.show_left_right)
        out.code("    <div class=\"$_unset $_button_left\" onClick=\"$_hide_hint();$_stop();$_autoplay=false;$_left();\"></div>\\\r\n");
    if (values.up_down)
        out.code("    <div class=\"$_unset $_button_up\" onClick=\"$_hide_hint();$_down();$_autoplay=false;\"></div>\\\r\n"
                 "    <div class=\"$_unset $_button_down\" onClick=\"$_hide_hint();$_up();$_autoplay=false;\"></div>\\\r\n");
    if (values.show_left_right)
        out.code("    <div class=\"$_unset $_button_right\" onClick=\"$_hide_hint();$_stop();$_autoplay=false;$_right();\"></div>\\\r\n");
    if (values.zoom)
        out.code("    <div class=\"$_unset $_button_plus\" onClick=\"$_hide_hint();$_stop();$_autoplay=false;$_plus();\"></div>\\\r\n"
                 "    <div class=\"$_unset $_button_minus\" onClick=\"$_hide_hint();$_stop();$_autoplay=false;$_minus();\"></div>\\\r\n");
    if (values.show_fullscreen)
        out.code("    <div class=\"$_unset $_button_fullscreen\" onClick=\"$_hide_hint();$_fullscreen();\"></div>\\\r\n");
    out.code("  </div>\\\r\n"
             " </div>\\\r\n"
             "</div>\\\r\n"
             "<div class=\"$_unset\" id=\"$_thumbnails\">\\");
    if (!values.central_mode && values.columns > 0) {
        const std::string prefix = in_markup_attribute(values.images_prefix);
        const std::string suffix = in_markup_attribute(values.image_suffix);
        for (int i = 0; i < values.loaded_images; ++i)
            out.code("<img class=\"$_unset hide\" src=\"")
                .value(prefix)
                .value(i / values.columns)
                .code("_")
                .value(i % values.columns)
                .code(".")
                .value(suffix)
                .code("\">\\\r\n");
    }
    out.code("</div>\\\r\n"
             "</div>\\\r\n");
    return out.take();
}

std::string central_html(const export_values& values) {
    if (!values.central_mode)
        return show_first_image(values);
    code_writer out(values.export_number);
    // A description that is not JSON, or not a grid this viewer can show, leaves it hidden.
    out.code("var xhttp=new XMLHttpRequest();\r\n"
             "  xhttp.onreadystatechange=function()\r\n"
             "  {\r\n"
             "    if(this.readyState==4&&this.status==200)\r\n"
             "    {\r\n"
             "      var obj=null;\r\n"
             "      try\r\n"
             "      {\r\n"
             "        obj=JSON.parse(this.responseText);\r\n"
             "      }\r\n"
             "      catch(error)\r\n"
             "      {\r\n"
             "      }\r\n"
             "      if(!$_valid_description(obj))\r\n"
             "        return;\r\n");
    out.code("      $_active_image_h=obj.active_image_h;\r\n"
             "      $_active_image_v=obj.active_image_v;\r\n"
             "      $_images_h=obj.images_h;\r\n"
             "      $_images_v=obj.images_v;\r\n"
             "      $_suffix=obj.image_suffix;\r\n"
             "      $_output_width =obj.output_width;\r\n"
             "      $_output_height=obj.output_height;\r\n"
             "      $_output_width_full =obj.image_width;\r\n"
             "      $_output_height_full=obj.image_height;\r\n"
             "      $_image_full_width =obj.image_width;\r\n"
             "      $_image_full_height=obj.image_height;\r\n"
             "\r\n");
    out.value(indented(show_first_image(values), "    "));
    out.code("\r\n"
             "      if($_images_v<=1)\r\n"
             "      {\r\n"
             "        vec=document.getElementsByClassName('$_button_up');\r\n"
             "        for(i=0;i<vec.length;i++)\r\n"
             "          vec[i].style.display='none';\r\n"
             "        vec=document.getElementsByClassName('$_button_down');\r\n"
             "        for(i=0;i<vec.length;i++)\r\n"
             "          vec[i].style.display='none';\r\n"
             "      }\r\n"
             "      $_update_size()\r\n"
             "    }\r\n"
             "  };\r\n");
    out.code("  xhttp.open(\"GET\",$_prefix+\"qv_rotavue.json\",true);\r\n"
             "  xhttp.send();\r\n");
    return out.take();
}

}  // namespace viewer
